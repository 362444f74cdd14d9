// The program driven for real through `glyphix --headless`.

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace gx {
namespace {

using nlohmann::json;
using testing::ChildProcess;

// Compared as raw text, so key order and spacing count as well as the values. A new snapshot field
// has to be added here in the place where the program writes it.
constexpr const char* initial_snapshot =
    R"({"screen":"loading","version":"0.2.6","email":null,"notice":null,"update_version":null,)"
    R"("update_dismissed":false,"fonts":[],"library_loading":false,"busy_font":null,"close_prompt":false})";

// Each test starts the real binary as a child process and talks to it in lines of JSON over its
// input and output. Data and config folders lie in a temporary folder owned by the fixture, so
// tests share no database or settings.
class Headless : public ::testing::Test {
protected:
    ChildProcess start(std::map<std::string, std::string> extra_env = {})
    {
        std::map<std::string, std::string> env = {
            {"XDG_DATA_HOME", (folder.path() / "data").string()},
            {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
            {"GLYPHIX_WEB_URL", "https://glyphix.example"},
        };
        // Assignment lets the caller's entries replace the defaults above, as when a test blanks
        // XDG_DATA_HOME; insert would keep the default.
        for (auto& [key, value] : extra_env)
            env[key] = value;
        auto child = ChildProcess::start(GLYPHIX_BINARY, {"--headless"}, env);
        EXPECT_TRUE(child.has_value());
        return std::move(*child);
    }

    /// Reads lines until one satisfies `match`; lines before it are kept in `skipped`.
    std::optional<json> read_until(ChildProcess& child, const std::function<bool(const json&)>& match)
    {
        while (auto line = child.read_line()) {
            auto message = json::parse(*line, nullptr, false);
            EXPECT_FALSE(message.is_discarded()) << *line;
            if (match(message))
                return message;
            skipped.push_back(message);
        }
        return std::nullopt;
    }

    std::filesystem::path data_folder() const { return folder.path() / "data" / "com.gx.mgr"; }

    // As a fixture member it outlasts the child processes, which are locals of the tests.
    testing::TempDir folder;
    std::vector<json> skipped;
};

TEST_F(Headless, FirstGetStateIsTheInitialSnapshotByteForByte)
{
    auto child = start();
    child.write_line(R"({"id":1,"command":"get_state"})");
    auto line = child.read_line();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, std::string(R"({"id":1,"ok":)") + initial_snapshot + "}");
    // The end of input makes the program exit, and waiting for that comes before the look for the
    // database file.
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(data_folder() / "index.db"));
}

TEST_F(Headless, RefusesBadCallsWithPlainTextAndEchoesAnyId)
{
    auto child = start();
    // One child answers all the requests in turn, so each row also shows that the refusal before
    // it didn't stop the program. The id comes back as it was sent, be it a string, an object or a
    // number, and is null when the line isn't JSON.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"id":"a","command":"nope"})", R"({"id":"a","refused":"unknown command \"nope\""})"},
        {R"({"id":{"n":2},"command":"activate"})", R"({"id":{"n":2},"refused":"missing argument \"fontId\""})"},
        {R"({"id":3,"command":"set_favourite","args":{"fontId":"x","on":"yes"}})",
         R"({"id":3,"refused":"argument \"on\" must be a boolean"})"},
        {R"({"id":4,"command":"open_external","args":{"target":"nowhere"}})",
         R"({"id":4,"refused":"unknown target \"nowhere\""})"},
        {R"({"id":5})", R"({"id":5,"refused":"missing command name"})"},
        {R"(not json)", R"({"id":null,"refused":"not a JSON object"})"},
    };
    for (const auto& [request, answer] : cases) {
        child.write_line(request);
        EXPECT_EQ(child.read_line(), answer) << request;
    }
}

TEST_F(Headless, OpenExternalAnnouncesTheAddressThenAnswersNull)
{
    auto child = start();
    child.write_line(R"({"id":7,"command":"open_external","args":{"target":"forgot_password"}})");
    // The order is part of the check: the address line comes first, then the answer carrying the
    // id.
    EXPECT_EQ(child.read_line(), R"({"open":"https://glyphix.example/auth/forgot-password"})");
    EXPECT_EQ(child.read_line(), R"({"id":7,"ok":null})");
}

// A known command with well-formed arguments that fails in its work answers under "error" with a
// code and a message, unlike the bad calls above, which answer under "refused" with plain text.
TEST_F(Headless, TaskCommandErrorsArriveAsAppErrors)
{
    auto child = start();
    child.write_line(R"({"id":8,"command":"deactivate","args":{"fontId":"not-an-id"}})");
    EXPECT_EQ(child.read_line(), R"({"id":8,"error":{"code":"invalid_font_id","message":"ไม่พบฟอนต์ตัวนี้"}})");
}

// A fresh program is still on the loading screen, so closing asks nothing. The focus line produces
// no output: the first line read is already the answer to the close.
TEST_F(Headless, ClosingOutsideTheLibraryQuitsAtOnceWithZero)
{
    auto child = start();
    child.write_line(R"({"window":"focus"})");
    child.write_line(R"({"window":"close"})");
    EXPECT_EQ(child.read_line(), R"({"window":"closed"})");
    EXPECT_EQ(child.read_line(), R"({"window":"hidden"})");
    EXPECT_EQ(child.wait(), 0);
}

// Only "hidden" is expected here, without the "closed" line that a window close writes first.
TEST_F(Headless, EndOfInputIsAnExitRequest)
{
    auto child = start();
    child.close_input();
    EXPECT_EQ(child.read_line(), R"({"window":"hidden"})");
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(Headless, StartsEvenWhenTheDatabaseFileCannotBeOpened)
{
    // A directory takes the place of the database file, so it can't be opened as one. The program
    // must still give the same initial snapshot and exit with 0.
    std::filesystem::create_directories(data_folder() / "index.db");
    auto child = start();
    child.write_line(R"({"id":1,"command":"get_state"})");
    EXPECT_EQ(child.read_line(), std::string(R"({"id":1,"ok":)") + initial_snapshot + "}");
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(Headless, StopsWithAMessageWhenTheDataFolderIsUnknown)
{
    // HOME is blanked too, because by the XDG convention an empty XDG_DATA_HOME falls back to a
    // folder under HOME.
    auto child = start({{"XDG_DATA_HOME", ""}, {"HOME", ""}});
    EXPECT_EQ(child.read_line(std::chrono::seconds(5)), std::nullopt);
    auto code = child.wait();
    // A child that hasn't ended yields no code, so this is checked before the value is read.
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
}

TEST_F(Headless, UnusableSettingStopsStartUp)
{
    auto child = start({{"GLYPHIX_SERVICE_URL", "not a url"}});
    EXPECT_EQ(child.read_line(std::chrono::seconds(5)), std::nullopt);
    // A bad setting has its own exit code, 2; the test for the unknown data folder accepts any
    // code but 0.
    EXPECT_EQ(child.wait(), 2);
}

TEST_F(Headless, VersionAndHelp)
{
    // Started directly and not through the fixture's helper, which would add --headless.
    auto version = ChildProcess::start(GLYPHIX_BINARY, {"--version"});
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->read_line(), "glyphix Font Manager 0.2.6");
    EXPECT_EQ(version->wait(), 0);

    auto help = ChildProcess::start(GLYPHIX_BINARY, {"--help"});
    ASSERT_TRUE(help.has_value());
    auto first = help->read_line();
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->find("glyphix Font Manager"), std::string::npos);
    EXPECT_EQ(help->wait(), 0);
}

} // namespace
} // namespace gx
