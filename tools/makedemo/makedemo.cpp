// makedemo <data directory>: writes the demo sales table `Kassa` in its old
// layout (tables/kassa/old_layout.h) into the data directory, a Windows path
// of the drive layout in $WINEPREFIX ("C:\Morvalla"). A Kassa already there
// is left as it is.
//
// The sales: three registers of a café and bakery, every day of the 60 days
// up to 2024-03-31 (closed on Mondays), one row per register, day and article
// with the day's quantity and amount in whole kronor, 20 to 30 articles a day.
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/exceptions.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "tables/kassa/old_layout.h"

namespace {

struct Article {
  const char* name;  // at most 15 characters
  int price;         // kronor
};

const Article kArticles[] = {
    {"Bryggkaffe", 28},      {"Cappuccino", 38},      {"Caffe latte", 42},
    {"Te", 25},              {"Varm choklad", 35},    {"Kanelbulle", 32},
    {"Kardemummabulle", 34}, {"Wienerbröd", 36},      {"Mazarin", 30},
    {"Dammsugare", 29},      {"Chokladboll", 22},     {"Prinsesstårta", 59},
    {"Kladdkaka", 45},       {"Morotskaka", 49},      {"Smörgås ost", 55},
    {"Räksmörgås", 119},     {"Pannkakor", 79},       {"Äppelpaj", 52},
    {"Semla", 45},           {"Lussekatt", 30},       {"Limpa", 48},
    {"Surdegsbröd", 62},     {"Knäckebröd", 39},      {"Fralla", 12},
    {"Äppelmust", 29},       {"Mineralvatten", 22},   {"Läsk 33 cl", 25},
    {"Lakritsbåt", 8},       {"Toscakaka", 47},       {"Havreboll", 24},
    {"Skagenröra", 89},      {"Köttbullar", 109},
};

std::vector<tables::kassa::Sale> DemoSales() {
  // A fixed seed: every demo gets the same sales, which keeps screenshots and
  // tests comparable.
  std::mt19937 random(20240331);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  const int articleCount = static_cast<int>(std::size(kArticles));
  std::vector<tables::kassa::Sale> sales;
  const QDate last(2024, 3, 31);
  for (int back = 59; back >= 0; --back) {
    const QDate day = last.addDays(-back);
    if (day.dayOfWeek() == 1) continue;
    for (int kassanr = 1; kassanr <= 3; ++kassanr) {
      std::vector<int> order(static_cast<std::size_t>(articleCount));
      for (int i = 0; i < articleCount; ++i) order[static_cast<std::size_t>(i)] = i;
      std::shuffle(order.begin(), order.end(), random);
      const int sold = 20 + static_cast<int>(random() % 11);
      for (int i = 0; i < sold; ++i) {
        const Article& a = kArticles[order[static_cast<std::size_t>(i)]];
        const int antal = 1 + static_cast<int>(random() % (a.price < 40 ? 24 : 8));
        sales.push_back({kassanr, day, QString::fromUtf8(a.name), antal, antal * a.price});
      }
    }
  }
  return sales;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedemo <data directory, e.g. C:\\Morvalla>\n");
    return 2;
  }
  const platform::FilePath db =
      platform::Folder::Resolve(QString::fromLocal8Bit(argv[1]), platform::Environment::Current())
          .File(QStringLiteral("Kassa.DB"));
  if (platform::FileExists(db)) return 0;
  try {
    const std::vector<tables::kassa::Sale> sales = DemoSales();
    tables::kassa::WriteOldKassa(db, sales);
    std::printf("%s: %zu sales rows\n", db.Name().toLocal8Bit().constData(), sales.size());
  } catch (const platform::Exception& e) {
    std::fprintf(stderr, "makedemo: %s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
