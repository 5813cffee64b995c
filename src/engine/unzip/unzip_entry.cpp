// The unzip engine's body as the run frame calls it: the request record is
// read into a job, and the frame's services are what the engine's host is.
#include <string.h>

#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/unzip/unzip_run.h"

namespace orvane::engine {

namespace {

class FrameHost final : public UnzipHost {
public:
    explicit FrameHost(EngineContext& ctx) : ctx_(ctx) {}

    // The frame itself unwinds with 99 when the user aborts, so these
    // always come back with true when they come back at all.
    bool status(std::string_view text) override {
        ctx_.status(text);
        return true;
    }
    bool progress(std::uint64_t bytes) override {
        ctx_.progress(bytes);
        return true;
    }
    int askOverwrite(const OverwriteInfo& info) override {
        OverwriteQuery q{};
        q.existingPath = info.diskPath.c_str();
        q.existingDateTime = info.diskDateTime;
        q.existingSize = info.diskSize;
        q.memberName = info.memberName.c_str();
        q.memberDateTime = info.memberDateTime;
        q.memberSize = info.memberSize;
        q.allowYesToAll = info.offerAll ? 1 : 0;
        return static_cast<int>(ctx_.askOverwrite(q));
    }
    void warning(std::string_view text) override { ctx_.warning(text); }
    void error(int errorClass, std::string_view text) override { ctx_.error(errorClass, text); }
    std::optional<std::string> askPassword(std::string_view memberName) override {
        return ctx_.askPassword(memberName);
    }

private:
    EngineContext& ctx_;
};

}  // namespace

int UnzipRun(EngineContext& ctx, const UnzipRequest& request) {
    UnzipJob job;
    job.kind = request.kind;
    job.archive = request.archive ? request.archive : "";
    if (request.target) job.target = std::string(request.target);
    for (const NameList* n = request.names; n; n = n->next) job.names.emplace_back(NameListName(n));
    job.usePaths = request.usePaths != 0;
    job.overwrite = request.overwrite != 0;
    job.skipEmpty = request.skipEmpty != 0;
    job.startOffset = request.startOffset;
    job.kindValue = request.kindValue;
    if (request.password) job.password = std::string(request.password);
    FrameHost host(ctx);
    const int code = RunUnzip(job, host);
    if (job.password) ::explicit_bzero(job.password->data(), job.password->capacity());
    return code;
}

}  // namespace orvane::engine
