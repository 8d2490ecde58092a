#include "kit/zstandard_frame.h"

#include <zstd.h>

#include <memory>

#include "kit/kit_maker_error.h"
#include "update/kit_format.h"

namespace {

constexpr int kLevel = 19;

struct FreeContext {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

void Set(ZSTD_CCtx* context, ZSTD_cParameter parameter, int value) {
    const size_t result = ZSTD_CCtx_setParameter(context, parameter, value);
    if (ZSTD_isError(result)) throw KitMakerError(std::string("Zstandard: ") + ZSTD_getErrorName(result));
}

}  // namespace

std::string ZstandardFrame(std::string_view content) {
    const std::unique_ptr<ZSTD_CCtx, FreeContext> context(ZSTD_createCCtx());
    if (!context) throw std::bad_alloc();
    Set(context.get(), ZSTD_c_compressionLevel, kLevel);
    Set(context.get(), ZSTD_c_windowLog, kZstandardWindowLogMax);
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    const size_t size = ZSTD_compress2(context.get(), frame.data(), frame.size(), content.data(), content.size());
    if (ZSTD_isError(size)) throw KitMakerError(std::string("Zstandard: ") + ZSTD_getErrorName(size));
    frame.resize(size);
    return frame;
}
