// The member operations of "sub-font": library, favourites, status, download, usage events.

#include "service_fixture.h"

namespace devservice::testing {
namespace {

using nlohmann::json;

class SubFontTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        token = sign_in();
    }

    Reply call(const json& body) const { return client().sub_font(token, body); }

    std::string token;
};

// Every member the program requires, with its type.
void expect_library_shape(const json& library) {
    ASSERT_TRUE(library.is_object());
    ASSERT_TRUE(library["fonts"].is_array());
    ASSERT_TRUE(library["favourites"].is_array());
    ASSERT_TRUE(library["recent"].is_array());
    for (const auto& font : library["fonts"]) {
        SCOPED_TRACE(font.dump());
        EXPECT_TRUE(font["id"].is_string());
        EXPECT_TRUE(font["name"].is_string());
        EXPECT_TRUE(font["name_th"].is_string() || font["name_th"].is_null());
        EXPECT_TRUE(font["designer_name"].is_string() || font["designer_name"].is_null());
        EXPECT_TRUE(font["source"] == "sub" || font["source"] == "free");
        EXPECT_TRUE(font["billable"].is_boolean());
        EXPECT_TRUE(font["free"].is_boolean());
        EXPECT_TRUE(font["ver"].is_string() || font["ver"].is_null());
        ASSERT_TRUE(font["files"].is_array());
        for (const auto& file : font["files"]) {
            EXPECT_TRUE(file["index"].is_number_integer());
            EXPECT_TRUE(file["name"].is_string());
            EXPECT_TRUE(file["url"].is_string() || file["url"].is_null());
        }
    }
    for (const auto& recent : library["recent"]) {
        EXPECT_TRUE(recent["font_id"].is_string());
        EXPECT_TRUE(recent["last_used_at"].is_string());
    }
}

TEST_F(SubFontTest, ListAnswersTheMembersLibrary) {
    const Reply reply = call({{"action", "list"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json library = reply.json();
    expect_library_shape(library);
    ASSERT_EQ(library["fonts"].size(), 3U);
    const json& font = library["fonts"][0];
    EXPECT_EQ(font["id"], garuda.id);
    EXPECT_EQ(font["name"], "Garuda");
    EXPECT_EQ(font["name_th"], "ครุฑ");
    EXPECT_EQ(font["source"], "sub");
    EXPECT_EQ(font["billable"], true);
    EXPECT_EQ(font["files"].size(), garuda.files.size());
    EXPECT_EQ(font["files"][0]["name"], "Garuda.ttf");
    EXPECT_TRUE(font["files"][0]["url"].is_null());
    EXPECT_EQ(library["favourites"], json::array({garuda.id}));

    // A free font's files lie in public storage under this service's address.
    const json& free_font = library["fonts"][1];
    EXPECT_EQ(free_font["source"], "free");
    EXPECT_EQ(free_font["free"], true);
    EXPECT_EQ(free_font["billable"], false);
    const std::string url = free_font["files"][0]["url"];
    EXPECT_EQ(url, service->base_url() + "/storage/v1/object/public/free-fonts/" + noto.id + "/" + noto.files[0].name);

    EXPECT_EQ(library["fonts"][2]["files"], json::array());
}

TEST_F(SubFontTest, DemoLibraryReadsWithEveryMember) {
    auto made = DevService::create({.demo_data = DemoData::On});
    ASSERT_TRUE(made.has_value()) << made.error();
    const auto& demo = **made;
    const Client demo_client(demo.port(), demo.api_key());
    const std::string demo_token = demo_client.password_grant("demo@glyphix.test", "glyphix-demo").json()["access_token"];
    const json library = demo_client.sub_font(demo_token, {{"action", "list"}}).json();
    expect_library_shape(library);
    EXPECT_EQ(library["fonts"].size(), 14U);
    EXPECT_EQ(library["favourites"].size(), 2U);
    EXPECT_EQ(library["recent"].size(), 3U);
    // Ids are derived from the family name, so they are the same in every run.
    EXPECT_EQ(library["fonts"][0]["id"], font_id_for("Garuda"));
    EXPECT_EQ(demo_client.password_grant("unconfirmed@glyphix.test", "glyphix-demo").json()["error_code"],
              "email_not_confirmed");
}

TEST_F(SubFontTest, FavouriteChangesTheList) {
    ASSERT_EQ(call({{"action", "favourite"}, {"fontId", noto.id}, {"on", true}}).status, 200);
    EXPECT_EQ(service->library_of(member_email)->favourites, (std::vector<std::string>{garuda.id, noto.id}));
    ASSERT_EQ(call({{"action", "favourite"}, {"fontId", garuda.id}, {"on", true}}).status, 200);
    EXPECT_EQ(service->library_of(member_email)->favourites, (std::vector<std::string>{noto.id, garuda.id}));
    ASSERT_EQ(call({{"action", "favourite"}, {"fontId", noto.id}, {"on", false}}).status, 200);
    EXPECT_EQ(call({{"action", "list"}}).json()["favourites"], json::array({garuda.id}));
}

TEST_F(SubFontTest, StatusIsWhatTheTestSets) {
    EXPECT_EQ(call({{"action", "status"}}).json(), (json{{"app_version", "0.2.6"}, {"app_min_version", "0.2.0"}}));
    service->set_status({"0.3.0", std::nullopt});
    EXPECT_EQ(call({{"action", "status"}}).json(), (json{{"app_version", "0.3.0"}, {"app_min_version", nullptr}}));
}

TEST_F(SubFontTest, DownloadGivesTheExactFileAndItsName) {
    for (const auto& file : garuda.files) {
        SCOPED_TRACE(file.name);
        const Reply reply = call({{"action", "download"}, {"font_id", garuda.id}, {"file_index", file.index}});
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("x-font-file"), file.name);
        EXPECT_EQ(reply.body, file_bytes(file.path));
    }
}

TEST_F(SubFontTest, RefusalsNameTheirCause) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    const std::string long_id(65, 'a');
    const Case cases[] = {
        {"not JSON", "action=list", 400, "invalid_body"},
        {"no action", R"({"font_id":"x"})", 400, "invalid_body"},
        {"action not a string", R"({"action":7})", 400, "invalid_body"},
        {"unknown action", R"({"action":"delete_everything"})", 400, "unknown_action"},
        {"download without index", json{{"action", "download"}, {"font_id", "x"}}.dump(), 400, "invalid_body"},
        {"download of a malformed id", json{{"action", "download"}, {"font_id", "../x"}, {"file_index", 0}}.dump(), 400,
         "invalid_font_id"},
        {"download of an unknown font", json{{"action", "download"}, {"font_id", "nope"}, {"file_index", 0}}.dump(),
         404, "not_found"},
        {"download past the last file",
         json{{"action", "download"}, {"font_id", font_id_for("Garuda")}, {"file_index", 99}}.dump(), 404,
         "not_found"},
        {"favourite without on", json{{"action", "favourite"}, {"fontId", "x"}}.dump(), 400, "invalid_body"},
        {"favourite of a malformed id", json{{"action", "favourite"}, {"fontId", long_id}, {"on", true}}.dump(), 400,
         "invalid_font_id"},
        {"favourite of a font not in the library", json{{"action", "favourite"}, {"fontId", "nope"}, {"on", true}}.dump(),
         404, "not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = client().post("/functions/v1/sub-font", c.body, token);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.error_code(), c.error);
    }
}

TEST_F(SubFontTest, BearerTokenIsCheckedOnEveryCall) {
    for (const std::string& bearer : {std::string(), std::string("not-a-token"), token + "x"}) {
        const Reply reply = client().sub_font(bearer, {{"action", "list"}});
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.body, R"({"error":"unauthorized"})");
    }
}

TEST_F(SubFontTest, AcceptedUsageEventsAreRecordedWithTheirMember) {
    const json events[] = {
        {{"action", "session_start"}, {"font_ids", {garuda.id}}, {"at", "2023-11-14T22:13:25Z"}},
        {{"action", "heartbeat"}, {"font_ids", {garuda.id, noto.id}}, {"at", "2023-11-14T22:43:25Z"}},
        {{"action", "session_end"}, {"reason", "deactivate"}, {"font_ids", {garuda.id}}, {"at", "2023-11-14T23:00:00Z"}},
        {{"action", "session_end"}, {"reason", "quit"}, {"at", "2023-11-14T23:00:01Z"}},
    };
    for (const auto& event : events) EXPECT_EQ(call(event).status, 200) << event.dump();
    const auto recorded = service->usage_events();
    ASSERT_EQ(recorded.size(), 4U);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].user_id, service->account(member_email)->user_id);
        EXPECT_EQ(recorded[i].email, member_email);
        EXPECT_EQ(recorded[i].action, events[i]["action"]);
        EXPECT_EQ(recorded[i].body, events[i]);
        EXPECT_EQ(recorded[i].at, events[i]["at"]);
    }
    EXPECT_EQ(recorded[0].at_unix, 1700000005);
}

TEST_F(SubFontTest, MalformedUsageEventsAreRefused) {
    const std::string at = "2023-11-14T22:13:25Z";
    struct Case {
        const char* name;
        json body;
        const char* error;
    };
    const Case cases[] = {
        {"no at", {{"action", "heartbeat"}, {"font_ids", {"a"}}}, "invalid_body"},
        {"at with a zone", {{"action", "heartbeat"}, {"font_ids", {"a"}}, {"at", "2023-11-14T22:13:25+07:00"}},
         "invalid_body"},
        {"impossible date", {{"action", "heartbeat"}, {"font_ids", {"a"}}, {"at", "2023-02-30T22:13:25Z"}},
         "invalid_body"},
        {"no font ids", {{"action", "session_start"}, {"at", at}}, "invalid_body"},
        {"empty font ids", {{"action", "session_start"}, {"font_ids", json::array()}, {"at", at}}, "invalid_body"},
        {"font id not a string", {{"action", "heartbeat"}, {"font_ids", {1}}, {"at", at}}, "invalid_body"},
        {"malformed font id", {{"action", "heartbeat"}, {"font_ids", {"a b"}}, {"at", at}}, "invalid_font_id"},
        {"unknown reason", {{"action", "session_end"}, {"reason", "bored"}, {"at", at}}, "invalid_body"},
        {"deactivate without fonts", {{"action", "session_end"}, {"reason", "deactivate"}, {"at", at}},
         "invalid_body"},
        {"quit with fonts", {{"action", "session_end"}, {"reason", "quit"}, {"font_ids", {"a"}}, {"at", at}},
         "invalid_body"},
        {"deactivate of a malformed id",
         {{"action", "session_end"}, {"reason", "deactivate"}, {"font_ids", {""}}, {"at", at}}, "invalid_font_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = call(c.body);
        EXPECT_EQ(reply.status, 400) << reply.body;
        EXPECT_EQ(reply.error_code(), c.error);
    }
    EXPECT_TRUE(service->usage_events().empty());
}

}  // namespace
}  // namespace devservice::testing
