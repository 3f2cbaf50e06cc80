CREATE TABLE Kassa0 ( Kassanr Integer,
Datum Date, Vara Char(20), Pris Money, Antal SmallInt, Tid Time, Stamp Timestamp, Ok Boolean, Vikt Float, Namn VarChar(40),
PRIMARY KEY (Kassanr, Datum))