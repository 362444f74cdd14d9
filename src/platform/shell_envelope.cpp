/*
 * Turns a reply into a JSON object with a single key chosen by the reply's kind, moving the
 * payload out of the by-value parameter instead of copying it.
 */
#include "platform/shell_envelope.h"

namespace gx::platform {

nlohmann::ordered_json reply_envelope(ShellReply reply)
{
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    switch (reply.kind) {
    case ShellReply::Kind::Ok:
        envelope["ok"] = std::move(reply.value);
        break;
    case ShellReply::Kind::Error:
        envelope["error"] = std::move(reply.value);
        break;
    case ShellReply::Kind::Refused:
        envelope["refused"] = std::move(reply.refusal);
        break;
    }
    return envelope;
}

} // namespace gx::platform
