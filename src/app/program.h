#pragma once

#include "app/app.h"
#include "platform/window_shell.h"

#include <filesystem>
#include <optional>

namespace gx::app {

/// The program's answers to the window shell: setup, calls from the page and the
/// window's events.
class Program final : public platform::ShellEvents {
public:
    /// `data_folder` is where the system keeps the program's data; none when unknown.
    Program(App& app, std::optional<std::filesystem::path> data_folder)
        : app_(app), data_folder_(std::move(data_folder))
    {
    }

    std::expected<void, std::string> on_setup() override;
    void on_command(const std::string& name, const nlohmann::json& args, platform::Responder respond) override;
    platform::CloseDecision on_close_requested() override;
    void on_focus() override;
    platform::ExitDecision on_exit_requested() override;
    void on_final_exit() override;

private:
    App& app_;
    std::optional<std::filesystem::path> data_folder_;
};

inline constexpr const char* data_folder_missing = "หาโฟลเดอร์ข้อมูลของแอปไม่เจอ";

} // namespace gx::app
