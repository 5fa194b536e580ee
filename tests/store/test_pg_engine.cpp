// The server engine at the level of its connection: the old engine's
// functions with the same results and errors as on the embedded engine,
// parameters, transactions and savepoints, and the failures an office
// network brings (no server, a refused login, a connection lost mid-way).
// They run against the throwaway server the test command starts
// (TOBARI_TEST_PG holds its connection string); each suite works in a
// schema of its own.

#include "store/PgConnection.h"
#include "store/Schema.h"
#include "store/ServerSchema.h"
#include "support/TempDataFolder.h"
#include "store/SqlDialect.h"
#include "JetCases.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString testServer()
{
    return qEnvironmentVariable("TOBARI_TEST_PG");
}

// A schema created for one suite and dropped after it, with the server
// functions installed.
struct ServerSchema {
    std::unique_ptr<PgConnection> admin;
    QString name;

    bool create()
    {
        if (testServer().isEmpty())
            return false;
        name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
        admin = PgConnection::open(testServer(), QStringLiteral("tobari-edi tests"), QStringLiteral("public"));
        admin->execute(QStringLiteral("CREATE SCHEMA %1").arg(name));
        auto db = connect();
        installServerFunctions(*db);
        return true;
    }
    std::unique_ptr<PgConnection> connect() const
    {
        return PgConnection::open(testServer(), QStringLiteral("tobari-edi tests"), name);
    }
    void drop()
    {
        if (admin)
            admin->execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(name));
        admin.reset();
    }
};

#define REQUIRE_SERVER(schema)                                                                          \
    if (!(schema).admin)                                                                                \
    GTEST_SKIP() << "no test server: scripts/test.sh starts one and sets TOBARI_TEST_PG"

// --------------------------------------------------------- the old functions

class ServerJetFunction : public ::testing::TestWithParam<FnCase> {
protected:
    static void SetUpTestSuite() { schema.create(); }
    static void TearDownTestSuite() { schema.drop(); }
    static ServerSchema schema;
};
ServerSchema ServerJetFunction::schema;

TEST_P(ServerJetFunction, EvaluatesAsOnTheEmbeddedEngine)
{
    REQUIRE_SERVER(schema);
    const FnCase &c = GetParam();
    auto db = schema.connect();
    try {
        const QVariant v = db->scalar(QString("SELECT ") + c.expr);
        ASSERT_EQ(c.error, 0) << "expected error " << c.error;
        if (c.expected.isNull())
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        else
            EXPECT_EQ(v.toString(), c.expected.toString());
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), c.error) << e.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerJetFunction, ::testing::ValuesIn(kJetCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ----------------------------------------------------------- the connection

class ServerConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!schema.create())
            GTEST_SKIP() << "no test server: scripts/test.sh starts one and sets TOBARI_TEST_PG";
        db = schema.connect();
        db->execute("CREATE TABLE t (k text PRIMARY KEY, v integer)");
    }
    void TearDown() override
    {
        db.reset();
        schema.drop();
    }
    qint64 countSeenByOthers() { return other()->scalar("SELECT count(*) FROM t").toLongLong(); }
    std::unique_ptr<PgConnection> other() { return schema.connect(); }

    ServerSchema schema;
    std::unique_ptr<PgConnection> db;
};

TEST_F(ServerConnection, ParametersReachTheServerAsValues)
{
    db->execute("INSERT INTO t (k, v) VALUES (?, ?)", {QStringLiteral("O'Reilly ?"), 7});
    db->execute("INSERT INTO t (k, v) VALUES (?, ?)", {QStringLiteral("納品"), QVariant()});
    EXPECT_EQ(db->changes(), 1);
    EXPECT_EQ(db->scalar("SELECT v FROM t WHERE k = ?", {QStringLiteral("O'Reilly ?")}).toLongLong(), 7);
    // A question mark inside a quoted text is not a parameter.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM t WHERE k = 'O''Reilly ?' OR k = ?", {QStringLiteral("納品")})
                  .toLongLong(),
              2);
    EXPECT_TRUE(db->scalar("SELECT v FROM t WHERE k = ?", {QStringLiteral("納品")}).isNull());
    const QByteArray bytes("\x00\x01\xff'", 4);
    EXPECT_EQ(db->scalar("SELECT ?::bytea", {bytes}).toByteArray(), bytes);
}

TEST_F(ServerConnection, ValuesComeBackAsOnTheEmbeddedEngine)
{
    db->execute("INSERT INTO t (k, v) VALUES ('a', 2), ('b', 3)");
    PgRows r = db->query("SELECT sum(v) AS Total, 1.5 AS half, 'x' AS txt, NULL AS nothing, 2 > 1 AS yes FROM t");
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.field("TOTAL").typeId(), QMetaType::LongLong);
    EXPECT_EQ(r.field("total").toLongLong(), 5);
    EXPECT_EQ(r.field("half").toDouble(), 1.5);
    EXPECT_EQ(r.text("txt"), "x");
    EXPECT_TRUE(r.field("nothing").isNull());
    EXPECT_EQ(r.field("yes").toLongLong(), 1);
    EXPECT_THROW(r.field("missing"), DbError);
    r.moveNext();
    EXPECT_TRUE(r.eof());
}

TEST_F(ServerConnection, NestedTransactionsBecomeSavepoints)
{
    db->begin();
    db->execute("INSERT INTO t VALUES ('outer', 1)");
    db->begin();
    db->execute("INSERT INTO t VALUES ('inner', 2)");
    db->rollback();
    EXPECT_EQ(db->transactionDepth(), 1);
    EXPECT_EQ(countSeenByOthers(), 0) << "nothing is visible before the commit";
    db->commit();
    EXPECT_EQ(countSeenByOthers(), 1);

    // Rolling back the outer level also undoes an inner level that was
    // committed.
    db->begin();
    db->begin();
    db->execute("INSERT INTO t VALUES ('released', 3)");
    db->commit();
    db->rollback();
    EXPECT_EQ(countSeenByOthers(), 1);
}

TEST_F(ServerConnection, FailedStatementKeepsItsServerCode)
{
    db->execute("INSERT INTO t VALUES ('a', 1)");
    try {
        db->execute("INSERT INTO t VALUES ('a', 2)");
        FAIL() << "a second row with the same key was taken";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbErr::ServerBase);
        EXPECT_TRUE(e.description().contains("23505")) << e.description().toStdString();
    }
}

TEST_F(ServerConnection, LostConnectionRollsBackAndSaysSo)
{
    db->begin();
    db->execute("INSERT INTO t VALUES ('half', 1)");
    other()->execute("SELECT pg_terminate_backend(?)", {db->backendPid()});
    try {
        db->execute("INSERT INTO t VALUES ('rest', 2)");
        FAIL() << "a statement on a lost connection succeeded";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbErr::ServerConnectionLost);
        EXPECT_TRUE(e.description().contains(db->serverName())) << e.description().toStdString();
    }
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(countSeenByOthers(), 0);
    // A new connection works once the old one is gone.
    db = schema.connect();
    db->execute("INSERT INTO t VALUES ('again', 1)");
    EXPECT_EQ(countSeenByOthers(), 1);
}

TEST_F(ServerConnection, SessionCarriesTheDeskName)
{
    auto desk = PgConnection::open(testServer(), QStringLiteral("tobari-edi desk1/office"), schema.name);
    EXPECT_EQ(other()->scalar("SELECT application_name FROM pg_stat_activity WHERE pid = ?", {desk->backendPid()})
                  .toString(),
              "tobari-edi desk1/office");
}

TEST(ServerOpen, UnreachableServerIsNamed)
{
    try {
        PgConnection::open("host=/nonexistent-folder port=1 dbname=x connect_timeout=2", "t", "public");
        FAIL() << "opened a server that does not exist";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbErr::ServerUnreachable);
        EXPECT_TRUE(e.description().contains("/nonexistent-folder")) << e.description().toStdString();
    }
}

TEST(ServerOpen, UnknownRoleIsARefusedLogin)
{
    if (testServer().isEmpty())
        GTEST_SKIP() << "no test server";
    try {
        PgConnection::open(testServer() + " user=no_such_desk_role", "t", "public");
        FAIL() << "logged in as a role that does not exist";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbErr::ServerLoginRefused) << e.description().toStdString();
    }
}

struct PasswordCase {
    const char *name;
    const char *connection;
    bool refused;
};

class ServerPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ServerPassword, BelongsInLibpqFilesNotInTheSettings)
{
    const PasswordCase &c = GetParam();
    const QString refusal = PgConnection::passwordRefusal(c.connection);
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
    if (c.refused) {
        EXPECT_TRUE(refusal.contains("PGPASSFILE")) << refusal.toStdString();
        EXPECT_THROW(PgConnection::open(c.connection, "t", "public"), DbError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPassword,
    ::testing::Values(PasswordCase{"keyword", "host=db.example.lan dbname=tobari password=secret", true},
                      PasswordCase{"uri", "postgresql://office:secret@db.example.lan/tobari", true},
                      PasswordCase{"none", "host=db.example.lan dbname=tobari user=office sslmode=verify-full", false},
                      PasswordCase{"empty", "host=db.example.lan password=", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------- the dialect

struct DialectCase {
    const char *name;
    const char *sql;
    const char *server;
    int parameters;
};

class ServerDialect : public ::testing::TestWithParam<DialectCase> {};

TEST_P(ServerDialect, RewritesOnlyWhatTheServerSpellsOtherwise)
{
    const DialectCase &c = GetParam();
    int n = -1;
    EXPECT_EQ(sqldialect::toServer(QString::fromUtf8(c.sql), &n), QString::fromUtf8(c.server));
    EXPECT_EQ(n, c.parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerDialect,
    ::testing::Values(
        DialectCase{"parameters_in_order", "SELECT a FROM t WHERE b = ? AND c = ?", "SELECT a FROM t WHERE b = $1 AND c = $2", 2},
        DialectCase{"quoted_text_kept", "SELECT '?', 'it''s ?' FROM t WHERE k = ?", "SELECT '?', 'it''s ?' FROM t WHERE k = $1", 1},
        DialectCase{"quoted_name_kept", "SELECT \"a?\" FROM t", "SELECT \"a?\" FROM t", 0},
        DialectCase{"comments_kept", "SELECT 1 -- ?\n, ? /* ? */", "SELECT 1 -- ?\n, $1 /* ? */", 1},
        DialectCase{"jcat_becomes_concat", "SELECT JCAT(a, jcat (b, c))", "SELECT concat(a, concat (b, c))", 0},
        DialectCase{"jcat_as_a_name_kept", "SELECT t.JCAT, JCAT2(a), JCAT FROM t", "SELECT t.JCAT, JCAT2(a), JCAT FROM t", 0},
        DialectCase{"japanese_alias_kept", "SELECT TBD.ONSURY as 数量L00900 FROM t", "SELECT TBD.ONSURY as 数量L00900 FROM t", 0},
        DialectCase{"unclosed_quote_kept", "SELECT 'abc ?", "SELECT 'abc ?", 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// ------------------------------------------------------------- the schema

class ServerTables : public ServerConnection {};

TEST_F(ServerTables, EmptySchemaGetsEveryTableAndTheDefaultRows)
{
    ServerSchema::ensure(*db);
    EXPECT_EQ(ServerSchema::version(*db), Schema::Version);

    // The same rows as a new data folder's files.
    TempDataFolder folder;
    Database &local = folder.prepare();
    for (const TableDef &t : Schema::tables()) {
        SCOPED_TRACE(t.name.toStdString());
        const qint64 expected = local.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toLongLong();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toLongLong(), expected);
    }
    EXPECT_EQ(db->scalar("SELECT Menu_Name FROM MST_MENU WHERE Menu_No = '0' AND Menu_No_IDX = 0").toString(),
              local.scalar("SELECT Menu_Name FROM MST_MENU WHERE Menu_No = '0' AND Menu_No_IDX = 0").toString());

    // A second start adds nothing.
    const qint64 menu = db->scalar("SELECT count(*) FROM MST_MENU").toLongLong();
    ServerSchema::ensure(*db);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM MST_MENU").toLongLong(), menu);
}

TEST_F(ServerTables, ColumnAddedSinceIsAdded)
{
    ServerSchema::ensure(*db);
    db->execute("ALTER TABLE MST_IDX DROP COLUMN IEnd");
    ServerSchema::ensure(*db);
    EXPECT_EQ(db->scalar("SELECT count(IEnd) FROM MST_IDX").toLongLong(), 0) << "the column is back, empty";
}

TEST_F(ServerTables, SchemaOfANewerVersionIsRefusedAndKept)
{
    ServerSchema::ensure(*db);
    db->execute("UPDATE TOBARI_SCHEMA SET VERSION = ?", {Schema::Version + 1});
    db->execute("DELETE FROM MST_MENU");
    try {
        ServerSchema::ensure(*db);
        FAIL() << "a newer schema was taken";
    } catch (const DbError &e) {
        EXPECT_EQ(e.number(), DbErr::ServerSchemaTooNew);
    }
    EXPECT_EQ(db->transactionDepth(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM MST_MENU").toLongLong(), 0);
    EXPECT_EQ(ServerSchema::version(*db), Schema::Version + 1);
}

TEST_F(ServerTables, FailureHalfWayLeavesTheSchemaEmpty)
{
    // A view under a table's name cannot take the table's columns: the
    // creation stops there, and nothing made before it stays.
    db->execute("DROP TABLE t");
    db->execute("CREATE VIEW TBL_RD_BD AS SELECT 1 AS x");
    EXPECT_THROW(ServerSchema::ensure(*db), DbError);
    EXPECT_EQ(ServerSchema::version(*db), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()")
                  .toLongLong(),
              1);
}

TEST_F(ServerTables, ColumnsComeBackSpelledAsTheProgramSpellsThem)
{
    ServerSchema::ensure(*db);
    PgRows r = db->query("SELECT IKey, IVal AS 次番号L00900, 1 AS 管理NoB00900, 2 AS \"Quoted\" FROM MST_IDX");
    EXPECT_EQ(r.fieldName(0), "IKey");
    EXPECT_EQ(r.fieldName(1), "次番号L00900");
    EXPECT_EQ(r.fieldName(2), "管理NoB00900");
    EXPECT_EQ(r.fieldName(3), "Quoted");
    PgRows all = db->query("SELECT * FROM MST_IDX");
    EXPECT_EQ(all.fieldName(all.indexOf("ival")), "IVal");
}

TEST_F(ServerConnection, CopyLoadsRowsWithEveryCharacterIntact)
{
    const QString awkward = QStringLiteral("tab\there\\back\nline\r納品");
    db->begin();
    db->copyBegin("t", {"k", "v"});
    db->copyRow({awkward, 1});
    db->copyRow({QStringLiteral("\\N"), QVariant()});
    db->copyRow({QStringLiteral("plain"), 3});
    db->copyEnd();
    EXPECT_EQ(db->changes(), 3);
    db->commit();
    EXPECT_EQ(db->scalar("SELECT v FROM t WHERE k = ?", {awkward}).toLongLong(), 1);
    EXPECT_TRUE(db->scalar("SELECT v FROM t WHERE k = ?", {QStringLiteral("\\N")}).isNull())
        << "a text that looks like the Null marker is a text";
    EXPECT_EQ(countSeenByOthers(), 3);
}

TEST_F(ServerConnection, FailedCopyLeavesNothingAndTheConnectionWorks)
{
    db->begin();
    db->copyBegin("t", {"k", "v"});
    db->copyRow({QStringLiteral("same"), 1});
    db->copyRow({QStringLiteral("same"), 2});
    EXPECT_THROW(db->copyEnd(), DbError);
    db->rollback();
    EXPECT_EQ(countSeenByOthers(), 0);
    db->execute("INSERT INTO t VALUES ('after', 1)");
    EXPECT_EQ(countSeenByOthers(), 1);
}
