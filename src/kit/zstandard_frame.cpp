#include "kit/zstandard_frame.h"

// For the parameters that make a patch the same bytes on every machine.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <memory>

#include "format/kit_format.h"
#include "kit/kit_maker_error.h"

namespace {

constexpr int kLevel = 19;
// The output is handed over in steps of this much, so that progress is heard while the workers compress.
constexpr size_t kOutputStep = 1 << 20;
// The largest window either build can ask for, so that both make the same bytes.
constexpr int kWindowLogMostOfBothBuilds = 30;

struct FreeContext {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
using Context = std::unique_ptr<ZSTD_CCtx, FreeContext>;

void Check(size_t result) {
    if (ZSTD_isError(result)) throw KitMakerError(std::string("Zstandard: ") + ZSTD_getErrorName(result));
}

void Set(ZSTD_CCtx* context, ZSTD_cParameter parameter, int value) {
    Check(ZSTD_CCtx_setParameter(context, parameter, value));
}

// A context at level 19 on making's threads: workers from one up give the same bytes whatever their number.
Context ContextFor(const FrameMaking& making) {
    Context context(ZSTD_createCCtx());
    if (!context) throw std::bad_alloc();
    Set(context.get(), ZSTD_c_compressionLevel, kLevel);
    Set(context.get(), ZSTD_c_nbWorkers, std::max(1, making.threads));
    return context;
}

std::string Compress(ZSTD_CCtx* context, std::string_view content, const FrameMaking& making) {
    Check(ZSTD_CCtx_setPledgedSrcSize(context, content.size()));
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    ZSTD_inBuffer input{content.data(), content.size(), 0};
    ZSTD_outBuffer output{frame.data(), 0, 0};
    for (size_t left = 1; left != 0;) {
        output.size = std::min(frame.size(), output.pos + kOutputStep);
        left = ZSTD_compressStream2(context, &output, &input, ZSTD_e_end);
        Check(left);
        if (making.progress) making.progress(ZSTD_getFrameProgression(context).consumed);
    }
    frame.resize(output.pos);
    return frame;
}

}  // namespace

std::string ZstandardFrame(std::string_view content, const FrameMaking& making) {
    const Context context = ContextFor(making);
    Set(context.get(), ZSTD_c_windowLog, kZstandardWindowLogMax);
    return Compress(context.get(), content, making);
}

std::string ZstandardPatch(std::string_view content, std::string_view base, const FrameMaking& making) {
    const Context context = ContextFor(making);
    // As zstd --patch-from: a window past the content's size keeps all of the prefix in reach to the end, and long
    // matches are looked for where the window is longer than level 19's search reaches.
    const int windowLog =
        std::clamp(static_cast<int>(std::bit_width(content.size())), ZSTD_WINDOWLOG_MIN, kWindowLogMostOfBothBuilds);
    const ZSTD_compressionParameters level = ZSTD_getCParams(kLevel, content.size(), base.size());
    const unsigned searchReachLog = level.chainLog - (level.strategy >= ZSTD_btlazy2 ? 1 : 0);
    Set(context.get(), ZSTD_c_windowLog, windowLog);
    Set(context.get(), ZSTD_c_enableLongDistanceMatching, windowLog > static_cast<int>(searchReachLog));
    // The same bytes wherever base happens to lie in memory.
    Set(context.get(), ZSTD_c_deterministicRefPrefix, 1);
    Check(ZSTD_CCtx_refPrefix(context.get(), base.data(), base.size()));
    return Compress(context.get(), content, making);
}
