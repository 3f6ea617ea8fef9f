// The rules over the data hold for whoever calls the store, a window or
// not: here nothing but the data module.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "store/breeds.h"
#include "store/dm.h"
#include "store/multimedia.h"
#include "store/session.h"
#include "tests/support/kinds.h"

namespace vdl {
namespace {

class Rules : public ::testing::TestWithParam<test::Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dbs.make(dir.path(), "Orchard"));
    folder = withSeparator(dir.path());
    SetDatabaseNames("Orchard");
    dm = std::make_unique<TDM>();
    dm->bindDatabase(folder);
    for (int i = 1; i <= 6; ++i) dm->table(i)->open();
    for (const auto& [id, given] : {std::pair{1, "Gala"}, {2, "Fuji"}}) {
      dm->Table1->append();
      dm->Table1->fieldByName("Person_id").setAsInteger(id);
      dm->Table1->fieldByName("Given").setAsString(given);
      dm->Table1->post();
    }
  }
  void TearDown() override {
    if (dm) dm->closeTables();
  }

  // Person_id|Title of every stored link.
  QStringList storedLinks() {
    Query q("check");
    q.setDatabaseName(folder);
    q.sql() << "select Person_id, Title from Orchard_M order by rowid";
    q.prepare();
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
      out << q.field(0).asString() + "|" + q.field(1).asString();
    return out;
  }

  QTemporaryDir dir;
  test::Databases dbs{GetParam()};
  QString folder;
  std::unique_ptr<TDM> dm;
};
INSTANTIATE_TEST_SUITE_P(Kinds, Rules, test::BothKinds(), test::KindName);

// A link needs its breed: an id that names one stored now.
TEST_P(Rules, ALinkIsWrittenOnlyForABreedThatIsStored) {
  // Breed 2 goes behind the data module's back, as another copy deletes it.
  dbs.other(folder, "Orchard_P", "delete from PERSONS where Person_id = 2");
  const struct {
    int id;
    LinkBreed breed;
    LinkAdded added;
  } cases[] = {
      {1, LinkBreed::Present, LinkAdded::Written},  {0, LinkBreed::None, LinkAdded::NoBreed},
      {-3, LinkBreed::None, LinkAdded::NoBreed},    {2, LinkBreed::Gone, LinkAdded::BreedGone},
      {77, LinkBreed::Gone, LinkAdded::BreedGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LinkBreedOf(*dm, c.id), c.breed);
    EXPECT_EQ(AddMultimediaLink(*dm, c.id, "jpg", "/x/a.jpg", QString::number(c.id), ""), c.added);
  }
  // Only the link of the stored breed was written, and the links table is
  // left browsing, ready for the next.
  EXPECT_EQ(storedLinks(), QStringList({"1|1"}));
  EXPECT_EQ(dm->Table4->state(), DataSetState::Browse);
}

}  // namespace
}  // namespace vdl
