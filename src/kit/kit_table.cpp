#include "kit/kit_table.h"

#include <variant>

#include "kit/file_bytes.h"
#include "kit/kit_maker_error.h"

std::vector<CarriedFile> KitFilesOf(std::string_view bytes, std::string_view name) {
    KitReading reading = ReadKit(ReaderOf(bytes));
    if (const auto* damage = std::get_if<KitDamage>(&reading)) throw KitMakerError(Refusal(name, *damage));
    if (std::holds_alternative<PlainProgram>(reading)) throw KitMakerError(std::string(name) + " carries nothing");
    return std::get<std::vector<CarriedFile>>(std::move(reading));
}

std::string Refusal(std::string_view name, const KitDamage& damage) {
    const std::string named = damage.file ? kKitFileNames[*damage.file] : std::string(name);
    const std::string what = damage.file ? std::string(name) + ": " + named + ": " : std::string(name) + " ";
    return what + damage.reason + "; the program refuses it as damaged, naming " + named;
}

std::string TableLine(size_t file, const CarriedContent& content) {
    std::string line = std::string(kKitFileNames[file]) + " " + std::to_string(content.offset) + " " +
                       std::to_string(content.storedSize) + " " + std::to_string(content.installedSize) + " " +
                       std::to_string(content.method) + " " + HexOf<char>(content.sha256);
    if (content.method == kKitZstandardPatch)
        line.append(" ").append(std::to_string(content.base.size)).append(" ").append(HexOf<char>(content.base.sha256));
    return line;
}
