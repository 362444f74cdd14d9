// What the program proves about a font it switched on, through `glyphix --headless`
// against the stand-in and real fontconfig in the test's own folders: in how many styles
// the desktop offers it, files read as another family, a same-named system font, and the
// characters of a sample the font lacks.

#include "headless/headless_child_test.h"
#include "support/renamed_font.h"

#include <devservice/demo.h>
#include <devservice/library.h>

namespace gx::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path tlwg = "/usr/share/fonts/truetype/tlwg";
const fs::path noto_sans_thai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

class HeadlessFontChecks : public HeadlessChildTest {
protected:
    void SetUp() override
    {
        HeadlessChildTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto renamed = folder.path() / "fonts" / "GlyphixTestSans.ttf";
        ASSERT_TRUE(write_renamed_font(tlwg / "Garuda.ttf", renamed, "Glyphix Test Sans"));
        devservice::LibrarySpec library;
        // Installed system-wide as well: a clash at hand.
        library.fonts.push_back(devservice::font_from_files(
            "Garuda", {tlwg / "Garuda.ttf", tlwg / "Garuda-Bold.ttf", tlwg / "Garuda-Oblique.ttf",
                       tlwg / "Garuda-BoldOblique.ttf"}));
        // A family no other font has.
        library.fonts.push_back(devservice::font_from_files("Glyphix Test Sans", {renamed}));
        // Listed under one name, read by the desktop as another.
        library.fonts.push_back(devservice::font_from_files("Mislabelled Sans", {renamed, tlwg / "Loma.ttf"}));
        library.fonts.push_back(devservice::font_from_files("Noto Sans Thai", {noto_sans_thai}));
        ASSERT_TRUE(service->set_library(devservice::demo_email, library));

        start();
        auto login = call("login", {{"email", devservice::demo_email}, {"password", devservice::demo_password}});
        ASSERT_TRUE(login.contains("ok")) << login.dump();
        call("refresh_library");
        ASSERT_EQ(last_state["fonts"].size(), 4u) << last_state.dump();
    }

    void TearDown() override
    {
        if (child) {
            child->close_input();
            EXPECT_EQ(child->wait(std::chrono::seconds(20)), 0);
        }
    }

    json row(const std::string& name)
    {
        for (const auto& font : last_state["fonts"])
            if (font["name"] == name)
                return font;
        ADD_FAILURE() << "no row " << name;
        return json();
    }

    /// Switches the font on, waiting out the restore after sign-in; the answer.
    json switch_on(const std::string& name)
    {
        const auto id = row(name)["id"].get<std::string>();
        json answer;
        for (int attempt = 0; attempt < 300; ++attempt) {
            answer = call("activate", {{"fontId", id}});
            if (!answer.contains("error") || answer["error"].value("code", "") != "busy")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return answer;
    }

    json details(const std::string& name, json text)
    {
        return call("font_details", {{"fontId", row(name)["id"]}, {"text", std::move(text)}});
    }
};

TEST_F(HeadlessFontChecks, AFontWithASystemTwinIsReadyInEveryStyleAndTheClashIsNamed)
{
    ASSERT_TRUE(switch_on("Garuda").contains("ok"));
    auto ready = row("Garuda")["ready"];
    ASSERT_TRUE(ready.is_object()) << row("Garuda").dump();
    EXPECT_EQ(ready["styles"], 4);
    EXPECT_EQ(ready["problems"], json::array());
    ASSERT_TRUE(ready["clash"].is_string());
    const auto clash = ready["clash"].get<std::string>();
    EXPECT_TRUE(clash.starts_with("มีฟอนต์ชื่อเดียวกันในเครื่องอยู่แล้ว: “Garuda” ที่ /usr/share/fonts/")) << clash;
    EXPECT_NE(clash.find("โปรแกรมอื่นจะเลือกใช้"), std::string::npos) << clash;

    // Off, the row claims nothing any more; the other rows never did.
    ASSERT_TRUE(call("deactivate", {{"fontId", row("Garuda")["id"]}}).contains("ok"));
    EXPECT_TRUE(row("Garuda")["ready"].is_null());
    EXPECT_TRUE(row("Noto Sans Thai")["ready"].is_null());
}

TEST_F(HeadlessFontChecks, AFamilyOfItsOwnIsReadyWithoutAClashAndAMislabelledFileIsReported)
{
    ASSERT_TRUE(switch_on("Glyphix Test Sans").contains("ok"));
    EXPECT_EQ(row("Glyphix Test Sans")["ready"], json({{"styles", 1}, {"problems", json::array()}, {"clash", nullptr}}));

    ASSERT_TRUE(switch_on("Mislabelled Sans").contains("ok"));
    auto ready = row("Mislabelled Sans")["ready"];
    ASSERT_TRUE(ready.is_object()) << row("Mislabelled Sans").dump();
    EXPECT_EQ(ready["styles"], 2);
    EXPECT_EQ(ready["problems"], json::array({"ไฟล์ GlyphixTestSans.ttf ถูกอ่านเป็นฟอนต์ชื่อ “Glyphix Test Sans” ไม่ใช่ “Mislabelled Sans”",
                                              "ไฟล์ Loma.ttf ถูกอ่านเป็นฟอนต์ชื่อ “Loma” ไม่ใช่ “Mislabelled Sans”"}));
    // Loma is on the computer already.
    EXPECT_TRUE(ready["clash"].is_string());
}

TEST_F(HeadlessFontChecks, DetailsShowWhatTheLibrarySaysUntilStoredThenStylesCoverageAndMissingCharacters)
{
    EXPECT_EQ(details("Noto Sans Thai", "ABC 123")["ok"],
              json({{"files", json::array({{{"name", "NotoSansThai-Regular.ttf"}, {"weight", "regular"}, {"style", nullptr}}})},
                    {"covers", nullptr},
                    {"missing", nullptr}}));

    ASSERT_TRUE(switch_on("Noto Sans Thai").contains("ok"));
    auto stored = details("Noto Sans Thai", "ABC 123")["ok"];
    EXPECT_EQ(stored["files"][0]["style"], "Regular");
    EXPECT_EQ(stored["covers"], json({{"thai", true}, {"latin", false}, {"digits", false}}));
    EXPECT_EQ(stored["missing"], json::array({"A", "B", "C", "1", "2", "3"}));
    // The sample sentence is all Thai: nothing missing.
    EXPECT_EQ(details("Noto Sans Thai", nullptr)["ok"]["missing"], json::array());

    // Each file keeps its own style name, and stays stored after the font is off.
    ASSERT_TRUE(switch_on("Garuda").contains("ok"));
    ASSERT_TRUE(call("deactivate", {{"fontId", row("Garuda")["id"]}}).contains("ok"));
    auto garuda = details("Garuda", "Hello 42")["ok"];
    std::vector<std::string> styles;
    for (const auto& file : garuda["files"])
        styles.push_back(file["style"].is_string() ? file["style"].get<std::string>() : "(none)");
    EXPECT_EQ(styles, (std::vector<std::string>{"Regular", "Bold", "Oblique", "Bold Oblique"}));
    EXPECT_EQ(garuda["covers"], json({{"thai", true}, {"latin", true}, {"digits", true}}));
    EXPECT_EQ(garuda["missing"], json::array());

    EXPECT_TRUE(call("font_details", {{"fontId", "no-such-font"}, {"text", nullptr}}).contains("error"));
}

TEST_F(HeadlessFontChecks, EachFileHasAPreviewOfItsOwnAndOnlyTheFontsOwnWeightsAreTaken)
{
    auto regular = call("preview", {{"fontId", row("Garuda")["id"]}, {"text", "ก"}, {"weight", "regular"}});
    auto bold = call("preview", {{"fontId", row("Garuda")["id"]}, {"text", "ก"}, {"weight", "bold"}});
    ASSERT_TRUE(regular.contains("ok")) << regular.dump();
    ASSERT_TRUE(bold.contains("ok")) << bold.dump();
    EXPECT_NE(regular["ok"], bold["ok"]);
    // A weight the font has no file of never reaches a storage name.
    auto foreign = call("preview", {{"fontId", row("Garuda")["id"]}, {"text", "ก"}, {"weight", "../../x"}});
    ASSERT_TRUE(foreign.contains("error")) << foreign.dump();
    EXPECT_NE(foreign["error"]["message"].get<std::string>().find("ไม่พบสไตล์นี้ในไฟล์ของฟอนต์"), std::string::npos);
}

} // namespace
} // namespace gx::testing
