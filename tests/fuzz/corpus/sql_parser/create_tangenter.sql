CREATE TABLE Tangenter ( Kassanr Integer,
Tangent Integer, Vara Char(20)) 

