#pragma once

// The program state signed in against the stand-in service, whose member has a small
// library: Garuda (several weights, a version), Noto Sans Thai (free) and a font without files.

#include "session/service_app.h"

#include <devservice/demo.h>

namespace gx::testing {

class LibraryServiceTest : public ServiceAppTest {
public:
    void SetUp() override
    {
        ServiceAppTest::SetUp();
        auto garuda_font = devservice::demo_font("Garuda", devservice::default_tlwg_folder, devservice::default_noto_folder);
        auto noto_font =
            devservice::demo_font("Noto Sans Thai", devservice::default_tlwg_folder, devservice::default_noto_folder);
        ASSERT_TRUE(garuda_font && noto_font);
        garuda = *garuda_font;
        noto = *noto_font;
        empty.id = devservice::font_id_for("Empty");
        empty.name = "Empty";
        ASSERT_TRUE(service->set_library(member_email, {{garuda, noto, empty}, {noto.id}, {}}));
        sign_in_member();
    }

    std::optional<std::string> cached_library()
    {
        auto db = app().state.db().lock();
        auto rows = db->query("select json from fonts_cache where id = 1");
        if (!rows || !rows->step().value_or(false))
            return std::nullopt;
        return rows->column_text(0);
    }

    state::StateSnapshot shown() { return app().state.handle().snapshot(); }

    devservice::FontSpec garuda;
    devservice::FontSpec noto;
    devservice::FontSpec empty;
};

} // namespace gx::testing
