/*
 * Turns one statement of the local SQL into a Statement in two passes. Tokenize splits the text
 * into words, quoted names, strings, integers, numbers and one-character symbols, each tagged with
 * the line it starts on, and closes the list with a kEnd token. Parser then walks that list by
 * position with recursive descent, choosing the statement by its first word. Every error is thrown
 * as a SyntaxError carrying the token where parsing stopped. The token list never changes once the
 * parser has it, so references to tokens taken with Peek() stay valid while later tokens are read.
 */
#include "tables/engine/sql/parser.h"

#include <QSet>

namespace tables::engine::sql {

namespace {

// One lexical unit; line is the line the token starts on, so a string that spans lines reports its
// first line.
struct Token {
  enum class Kind { kWord, kQuotedName, kString, kInteger, kNumber, kSymbol, kEnd };
  Kind kind = Kind::kEnd;
  QString text;  // as written (quotes removed for names and strings)
  int line = 1;
};

// Words that ParseName refuses as unquoted names; they are compared after upper-casing, so select
// and Select are refused as well, while the quoted "Select" is accepted as a name.
const QSet<QString>& Keywords() {
  static const QSet<QString> words = {
      QStringLiteral("CREATE"), QStringLiteral("TABLE"),  QStringLiteral("PRIMARY"),
      QStringLiteral("KEY"),    QStringLiteral("INSERT"), QStringLiteral("INTO"),
      QStringLiteral("SELECT"), QStringLiteral("FROM"),   QStringLiteral("VALUES"),
      QStringLiteral("DROP"),   QStringLiteral("NULL"),   QStringLiteral("WHERE"),
      QStringLiteral("ORDER"),  QStringLiteral("BY"),     QStringLiteral("AND"),
      QStringLiteral("OR"),     QStringLiteral("NOT"),    QStringLiteral("AS"),
  };
  return words;
}

// The kEnd token reports an empty text, so an early end shows as "" at the last line reached.
[[noreturn]] void Fail(SyntaxError::Kind kind, const Token& token) {
  throw SyntaxError{kind, token.kind == Token::Kind::kEnd ? QString() : token.text, token.line};
}

// Newlines outside quotes are counted before other white space is skipped. Any character that
// starts no quote, number or name becomes a one-character kSymbol, so <> is two symbols.
std::vector<Token> Tokenize(const QString& text) {
  std::vector<Token> tokens;
  int line = 1;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
  while (i < n) {
    const QChar c = text[i];
    if (c == u'\n') {
      ++line;
      ++i;
      continue;
    }
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token token;
    token.line = line;
    const qsizetype start = i;
    if (c == u'"' || c == u'\'') {
      // Quoted name or string; a doubled quote stands for itself.
      const QChar quote = c;
      QString value;
      ++i;
      bool closed = false;
      while (i < n) {
        if (text[i] == quote) {
          if (i + 1 < n && text[i + 1] == quote) {
            value.append(quote);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        // Line breaks inside quotes still count, so tokens after a multi-line string carry the
        // right line.
        if (text[i] == u'\n') ++line;
        value.append(text[i++]);
      }
      // A quote left open runs to the end of the text; the token is marked kSymbol rather than
      // kEnd so that Fail keeps the text from the opening quote on.
      if (!closed) {
        token.kind = Token::Kind::kSymbol;
        token.text = text.mid(start);
        Fail(SyntaxError::Kind::kUnexpectedEnd, token);
      }
      token.kind = quote == u'"' ? Token::Kind::kQuotedName : Token::Kind::kString;
      token.text = value;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
      bool decimal = false;
      while (i < n && (text[i].isDigit() || (text[i] == u'.' && !decimal))) {
        if (text[i] == u'.') decimal = true;
        ++i;
      }
      token.kind = decimal ? Token::Kind::kNumber : Token::Kind::kInteger;
      token.text = text.mid(start, i - start);
    } else if (isNameChar(c)) {
      while (i < n && isNameChar(text[i])) ++i;
      token.kind = Token::Kind::kWord;
      token.text = text.mid(start, i - start);
    } else {
      ++i;
      token.kind = Token::Kind::kSymbol;
      token.text = QString(c);
    }
    tokens.push_back(std::move(token));
  }
  // The closing kEnd token lets Peek() look one token ahead anywhere without a bounds check.
  tokens.push_back(Token{Token::Kind::kEnd, QString(), line});
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // After the statement one ';' is allowed and then nothing else, so "DROP TABLE a; DROP TABLE b"
  // fails with kUnexpectedToken at the second DROP.
  Statement ParseStatement() {
    Statement statement;
    if (AcceptWord("CREATE")) {
      statement = ParseCreate();
    } else if (AcceptWord("INSERT")) {
      statement = ParseInsert();
    } else if (AcceptWord("SELECT")) {
      statement = ParseSelectRest();
    } else if (AcceptWord("DROP")) {
      ExpectWord("TABLE");
      statement = DropTable{ParseTableName()};
    } else {
      Fail(Peek().kind == Token::Kind::kEnd ? SyntaxError::Kind::kUnexpectedEnd
                                            : SyntaxError::Kind::kUnexpectedToken,
           Peek());
    }
    AcceptSymbol(u';');
    if (Peek().kind != Token::Kind::kEnd) Fail(SyntaxError::Kind::kUnexpectedToken, Peek());
    return statement;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Never moves past kEnd, so repeated reads at the end keep returning it.
  const Token& Next() {
    const Token& token = tokens_[pos_];
    if (token.kind != Token::Kind::kEnd) ++pos_;
    return token;
  }

  // Keywords match case-insensitively and only as unquoted words; a quoted "TABLE" never matches.
  bool IsWord(const Token& token, const char* word) const {
    return token.kind == Token::Kind::kWord &&
           token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool AcceptWord(const char* word) {
    if (!IsWord(Peek(), word)) return false;
    Next();
    return true;
  }
  void ExpectWord(const char* word) {
    if (!AcceptWord(word)) FailHere();
  }
  bool AcceptSymbol(QChar symbol) {
    if (Peek().kind != Token::Kind::kSymbol || Peek().text != symbol) return false;
    Next();
    return true;
  }
  void ExpectSymbol(QChar symbol) {
    if (!AcceptSymbol(symbol)) FailHere();
  }
  [[noreturn]] void FailHere() {
    Fail(Peek().kind == Token::Kind::kEnd ? SyntaxError::Kind::kUnexpectedEnd
                                          : SyntaxError::Kind::kUnexpectedToken,
         Peek());
  }

  // A quoted name must not be empty but may be a keyword; an unquoted name must not be a keyword,
  // which gives kInvalidKeyword.
  QString ParseName() {
    const Token& token = Peek();
    if (token.kind == Token::Kind::kQuotedName && !token.text.isEmpty()) return Next().text;
    if (token.kind != Token::Kind::kWord || token.text[0].isDigit()) FailHere();
    if (Keywords().contains(token.text.toUpper())) Fail(SyntaxError::Kind::kInvalidKeyword, token);
    return Next().text;
  }
  QString ParseTableName() { return ParseName(); }

  // Duplicates are compared ignoring case and reported at the repeated name: (a, A) fails at A.
  // Without parentheses the list ends at the first token after a name that is not a comma.
  QStringList ParseNameList(bool parenthesised) {
    if (parenthesised) ExpectSymbol(u'(');
    QStringList names;
    do {
      const Token& at = Peek();
      const QString name = ParseName();
      if (names.contains(name, Qt::CaseInsensitive)) Fail(SyntaxError::Kind::kDuplicateField, at);
      names.append(name);
    } while (AcceptSymbol(u','));
    if (parenthesised) ExpectSymbol(u')');
    return names;
  }

  // The type word is matched case-insensitively against the table, INT being another spelling of
  // INTEGER. Only Char and VarChar take a size, which must be an integer token within
  // 1..kMaxCharSize: Char(0), Char(256) and a size too large for int all give kInvalidSize at the
  // size token.
  ColumnDefinition ParseColumn() {
    ColumnDefinition column;
    column.name = ParseName();
    const Token& typeToken = Peek();
    if (typeToken.kind != Token::Kind::kWord) FailHere();
    static const struct {
      const char* word;
      ColumnType type;
    } kTypes[] = {
        {"INTEGER", ColumnType::kInteger}, {"INT", ColumnType::kInteger},
        {"SMALLINT", ColumnType::kSmallInt}, {"FLOAT", ColumnType::kFloat},
        {"MONEY", ColumnType::kMoney}, {"BOOLEAN", ColumnType::kBoolean},
        {"DATE", ColumnType::kDate}, {"TIME", ColumnType::kTime},
        {"TIMESTAMP", ColumnType::kTimestamp}, {"CHAR", ColumnType::kChar},
        {"VARCHAR", ColumnType::kVarChar},
    };
    bool known = false;
    for (const auto& t : kTypes) {
      if (IsWord(typeToken, t.word)) {
        column.type = t.type;
        known = true;
        break;
      }
    }
    if (!known) Fail(SyntaxError::Kind::kUnknownType, typeToken);
    Next();
    if (column.type == ColumnType::kChar || column.type == ColumnType::kVarChar) {
      ExpectSymbol(u'(');
      const Token& sizeToken = Peek();
      if (sizeToken.kind != Token::Kind::kInteger) FailHere();
      bool ok = false;
      column.size = sizeToken.text.toInt(&ok);
      if (!ok || column.size < 1 || column.size > kMaxCharSize) {
        Fail(SyntaxError::Kind::kInvalidSize, sizeToken);
      }
      Next();
      ExpectSymbol(u')');
    }
    return column;
  }

  // PRIMARY KEY may only close the column list: the loop breaks after it, so a comma after the key
  // list fails at the ')' check. Its names must equal the first columns position by position,
  // ignoring case: with columns a, b, c, the key (a, b) gives keyFields 2, while (b), or a key
  // before any column, gives kKeyNotLeading at the key's '('.
  CreateTable ParseCreate() {
    ExpectWord("TABLE");
    CreateTable create;
    create.table = ParseTableName();
    ExpectSymbol(u'(');
    do {
      if (IsWord(Peek(), "PRIMARY")) {
        Next();
        ExpectWord("KEY");
        const Token& at = Peek();
        const QStringList key = ParseNameList(true);
        for (int i = 0; i < key.size(); ++i) {
          if (i >= int(create.columns.size()) ||
              key[i].compare(create.columns[i].name, Qt::CaseInsensitive) != 0) {
            Fail(SyntaxError::Kind::kKeyNotLeading, at);
          }
        }
        create.keyFields = int(key.size());
        break;  // the key closes the list
      }
      const Token& at = Peek();
      ColumnDefinition column = ParseColumn();
      // Column names are unique ignoring case; the error points at the name of the second
      // definition.
      for (const ColumnDefinition& other : create.columns) {
        if (other.name.compare(column.name, Qt::CaseInsensitive) == 0) {
          Fail(SyntaxError::Kind::kDuplicateField, at);
        }
      }
      create.columns.push_back(std::move(column));
    } while (AcceptSymbol(u','));
    ExpectSymbol(u')');
    return create;
  }

  // A sign may precede a number but not a string or NULL. An integer token that does not fit in 64
  // bits becomes kNumber with its double value, so 99999999999999999999 is a number rather than an
  // error; integers keep their double value in number as well. NULL leaves the literal at its
  // default kNull.
  Literal ParseLiteral() {
    const Token& token = Peek();
    Literal literal;
    bool negative = false;
    if (token.kind == Token::Kind::kSymbol && (token.text == u'-' || token.text == u'+')) {
      negative = token.text == u'-';
      Next();
    }
    const Token& value = Peek();
    switch (value.kind) {
      case Token::Kind::kInteger: {
        bool ok = false;
        literal.integer = value.text.toLongLong(&ok);
        literal.kind = ok ? Literal::Kind::kInteger : Literal::Kind::kNumber;
        literal.number = value.text.toDouble();
        if (negative) {
          literal.integer = -literal.integer;
          literal.number = -literal.number;
        }
        break;
      }
      case Token::Kind::kNumber:
        literal.kind = Literal::Kind::kNumber;
        literal.number = negative ? -value.text.toDouble() : value.text.toDouble();
        break;
      case Token::Kind::kString:
        if (negative) FailHere();
        literal.kind = Literal::Kind::kString;
        literal.text = value.text;
        break;
      default:
        if (!negative && IsWord(value, "NULL")) break;
        FailHere();
    }
    // Consumes the value token; the sign, if there was one, was taken above.
    Next();
    return literal;
  }

  // INSERT ... VALUES needs exactly as many literals as named fields; a mismatch is reported at
  // the opening '(' of the field list.
  Statement ParseInsert() {
    ExpectWord("INTO");
    const QString target = ParseTableName();
    const Token& fieldsAt = Peek();
    const QStringList fields = ParseNameList(true);
    if (AcceptWord("VALUES")) {
      InsertValues insert{target, fields, {}};
      ExpectSymbol(u'(');
      do {
        insert.values.push_back(ParseLiteral());
      } while (AcceptSymbol(u','));
      ExpectSymbol(u')');
      if (insert.values.size() != std::size_t(fields.size())) {
        Fail(SyntaxError::Kind::kCountMismatch, fieldsAt);
      }
      return insert;
    }
    ExpectWord("SELECT");
    InsertSelect insert{target, fields, QString(), {}};
    const Token& sourceAt = Peek();
    // A '*' leaves sourceFields empty, which the count check below passes over.
    if (!AcceptSymbol(u'*')) insert.sourceFields = ParseNameList(false);
    ExpectWord("FROM");
    insert.source = ParseTableName();
    // A named source list must have as many fields as the target list; the error points at the
    // first source name.
    if (!insert.sourceFields.isEmpty() && insert.sourceFields.size() != fields.size()) {
      Fail(SyntaxError::Kind::kCountMismatch, sourceAt);
    }
    return insert;
  }

  // SELECT has already been consumed by ParseStatement. No WHERE or ORDER BY is parsed here, so
  // such a clause fails in ParseStatement as an unexpected token.
  Select ParseSelectRest() {
    Select select;
    if (!AcceptSymbol(u'*')) select.fields = ParseNameList(false);
    ExpectWord("FROM");
    select.table = ParseTableName();
    return select;
  }

  std::vector<Token> tokens_;
  // Index into tokens_; it stops at the final kEnd token.
  std::size_t pos_ = 0;
};

}  // namespace

// Each call builds its own token list and Parser, so calls share no state.
Statement Parse(const QString& text) { return Parser(Tokenize(text)).ParseStatement(); }

}  // namespace tables::engine::sql
