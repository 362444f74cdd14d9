// Public storage: free font files, ready-made previews, and names that try to climb out.

#include "devservice/previews.h"
#include "png_image.h"
#include "service_fixture.h"

namespace devservice::testing {
namespace {

using nlohmann::json;
using StorageTest = ServiceTest;

const std::string public_prefix = "/storage/v1/object/public/";

TEST_F(StorageTest, FreeFontFilesAreServedAtTheirListedAddress) {
    const std::string token = sign_in();
    const json library = client().sub_font(token, {{"action", "list"}}).json();
    const json& files = library["fonts"][1]["files"];
    ASSERT_EQ(files.size(), noto.files.size());
    for (std::size_t i = 0; i < noto.files.size(); ++i) {
        const std::string url = files[i]["url"];
        const std::string path = url.substr(service->base_url().size());
        const Reply reply = client().get(path);  // no headers of the program's own
        ASSERT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.body, file_bytes(noto.files[i].path));
        EXPECT_FALSE(reply.header("Date").empty());
    }
    // Member fonts are not public.
    EXPECT_EQ(client().get(public_prefix + "free-fonts/" + garuda.id + "/Garuda.ttf").status, 404);
}

TEST_F(StorageTest, ReadyMadePreviewMatchesTheRenderer) {
    const std::string weight = preview_weight(noto);
    EXPECT_EQ(weight, "regular");
    const std::string name = preview_object_name(noto.id, *noto.ver, weight, 64, sample_sentence);
    const Reply stored = client().get(public_prefix + "tester-cache/" + name);
    ASSERT_EQ(stored.status, 200) << name;
    EXPECT_EQ(stored.header("Content-Type"), "image/png");
    const Reply rendered = client().render(
        {{"action", "render"}, {"font_id", noto.id}, {"weight", weight}, {"text", sample_sentence}, {"size", 64}});
    EXPECT_EQ(stored.body, rendered.body);
    EXPECT_TRUE(decode_png(stored.body).has_value());
}

TEST_F(StorageTest, OnlyTheSampleOfTheCurrentVersionIsReadyMade) {
    FontSpec unversioned = garuda;
    unversioned.id = "no-version";
    unversioned.ver.reset();
    ASSERT_TRUE(service->set_library(member_email, {{garuda, unversioned}, {}, {}}).has_value());
    const std::string ver = *garuda.ver;
    const std::string cases[] = {
        preview_object_name(garuda.id, "0.0.1", "regular", 64, sample_sentence),
        preview_object_name(garuda.id, ver, "regular", 64, "other text"),
        preview_object_name(garuda.id, ver, "black", 64, sample_sentence),
        preview_object_name("nope", ver, "regular", 64, sample_sentence),
        preview_object_name("no-version", "", "regular", 64, sample_sentence),
        "v2/" + garuda.id + "/" + ver + "/regular/64/abc.png",
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name);
        const int status = client().get(public_prefix + "tester-cache/" + name).status;
        EXPECT_TRUE(status == 404 || status == 400) << status;
    }
    EXPECT_EQ(client().get(public_prefix + "tester-cache/" +
                           preview_object_name(garuda.id, ver, "bold", 64, sample_sentence))
                  .status,
              200);
}

TEST_F(StorageTest, NamesThatClimbOutAreRefused) {
    const std::string noto_file = "free-fonts/" + noto.id + "/" + noto.files[0].name;
    const std::string cases[] = {
        "free-fonts/../../../../etc/passwd",
        "free-fonts/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
        "free-fonts/" + noto.id + "/..%2f..%2f..%2fetc%2fpasswd",
        "free-fonts/" + noto.id + "/..%5c..%5cetc%5cpasswd",
        "free-fonts//" + noto.files[0].name,
        "free-fonts/" + noto.id + "/./" + noto.files[0].name,
        "..%2f..%2fetc/passwd",
        "free-fonts",
        "free-fonts/",
        noto_file + "%00.png",
        "tester-cache/v3/../../" + noto_file,
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name);
        const Reply reply = client().get(public_prefix + name);
        EXPECT_TRUE(reply.status == 400 || reply.status == 404) << reply.status;
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    }
    EXPECT_EQ(client().get(public_prefix + noto_file).status, 200);
}

}  // namespace
}  // namespace devservice::testing
