#include "jobs/plist_shape.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerBytes = 32;

std::string deeperThan(const PlistLimits& limits) {
    return "nested deeper than " + std::to_string(limits.maxDepth);
}
std::string moreValuesThan(const PlistLimits& limits) {
    return "holds more than " + std::to_string(limits.maxValues) + " values";
}

// The binary format's object table, read just far enough to know which objects each container
// refers to.
class BinaryPlistShape {
public:
    explicit BinaryPlistShape(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::string> check(const PlistLimits& limits) {
        if (bytes_.size() < kBinaryMagic.size() + kTrailerBytes) return "too short";
        const std::size_t trailer = bytes_.size() - kTrailerBytes;
        offsetSize_ = byteAt(trailer + 6);
        refSize_ = byteAt(trailer + 7);
        const std::uint64_t objects = number(trailer + 8, 8);
        const std::uint64_t root = number(trailer + 16, 8);
        tableStart_ = number(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return "malformed";
        // Every object takes at least one byte, so a count beyond the size is a lie.
        if (objects == 0 || objects > trailer || root >= objects) return "malformed";
        if (tableStart_ < kBinaryMagic.size() || tableStart_ > trailer ||
            objects > (trailer - tableStart_) / offsetSize_) {
            return "malformed";
        }
        objectCount_ = static_cast<std::size_t>(objects);
        values_.assign(objectCount_, 0);
        depths_.assign(objectCount_, 0);
        state_.assign(objectCount_, State::unseen);
        return walk(static_cast<std::size_t>(root), limits);
    }

private:
    enum class State : std::uint8_t { unseen, open, done };
    struct Container {
        std::size_t refsAt = 0;  // where the references start
        std::size_t refs = 0;    // how many
    };
    struct Frame {
        std::size_t object;
        Container container;
        std::size_t next = 0;
    };

    std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    std::uint64_t number(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = (value << 8) | byteAt(at + i);
        return value;
    }

    // The container stored as `object`; a value without children has no references. False when
    // the table points outside the bytes.
    bool containerOf(std::size_t object, Container& out) const {
        const std::uint64_t at = number(tableStart_ + object * offsetSize_, offsetSize_);
        if (at < kBinaryMagic.size() || at >= tableStart_) return false;
        std::size_t pos = static_cast<std::size_t>(at);
        const std::uint8_t marker = byteAt(pos++);
        const std::uint8_t kind = marker >> 4;
        out = Container{};
        // 0xA array, 0xC set, 0xD dictionary (a key and a value per entry).
        if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
        std::uint64_t count = marker & 0x0F;
        if (count == 0x0F) {
            if (pos >= tableStart_) return false;
            const std::uint8_t sizeMarker = byteAt(pos++);
            if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0x0F) > 3) return false;
            const std::size_t width = std::size_t{1} << (sizeMarker & 0x0F);
            if (pos + width > tableStart_) return false;
            count = number(pos, width);
            pos += width;
        }
        const std::uint64_t refs = kind == 0xD ? count * 2 : count;
        if (count > tableStart_ || refs > (tableStart_ - pos) / refSize_) return false;
        out.refsAt = pos;
        out.refs = static_cast<std::size_t>(refs);
        return true;
    }

    std::size_t child(const Container& container, std::size_t index) const {
        return static_cast<std::size_t>(number(container.refsAt + index * refSize_, refSize_));
    }

    // Depth first without recursion (the depth itself is what is being checked), each object
    // once: an object's value count and depth are kept for every other reference to it.
    std::optional<std::string> walk(std::size_t root, const PlistLimits& limits) {
        std::vector<Frame> stack;
        const auto enter = [&](std::size_t object) -> std::optional<std::string> {
            if (stack.size() >= limits.maxDepth) return deeperThan(limits);
            Container container;
            if (!containerOf(object, container)) return "malformed";
            state_[object] = State::open;
            stack.push_back(Frame{object, container, 0});
            return std::nullopt;
        };
        if (auto problem = enter(root)) return problem;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.container.refs) {
                const std::size_t next = child(frame.container, frame.next++);
                if (next >= objectCount_) return "malformed";
                if (state_[next] == State::open) return "refers to itself";
                if (state_[next] == State::unseen) {
                    if (auto problem = enter(next)) return problem;
                }
                continue;
            }
            // Every child is done: add them up, stopping the sum just past the limit.
            std::size_t values = 1;
            std::size_t depth = 0;
            for (std::size_t i = 0; i < frame.container.refs; ++i) {
                const std::size_t c = child(frame.container, i);
                values = std::min(values + values_[c], limits.maxValues + 1);
                depth = std::max(depth, depths_[c]);
            }
            values_[frame.object] = values;
            depths_[frame.object] = depth + 1;
            state_[frame.object] = State::done;
            if (values > limits.maxValues) return moreValuesThan(limits);
            if (depths_[frame.object] > limits.maxDepth) return deeperThan(limits);
            stack.pop_back();
        }
        return std::nullopt;
    }

    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t tableStart_ = 0;
    std::size_t objectCount_ = 0;
    std::vector<std::size_t> values_;
    std::vector<std::size_t> depths_;
    std::vector<State> state_;
};

// Skips past `end` from `from`; the size of the text when it never comes.
std::size_t after(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// XML has no shared references: the elements are what the parser builds, so counting the open
// elements and all elements is enough. Comments, CDATA sections, processing instructions and the
// document type are skipped whole, since their text may hold anything.
std::optional<std::string> xmlShapeProblem(std::string_view text, const PlistLimits& limits) {
    std::size_t depth = 0;
    std::size_t values = 0;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos = after(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = after(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            pos = after(text, pos + 2, "?>");
        } else if (rest.starts_with("<!")) {
            pos = after(text, pos + 2, ">");
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            pos = after(text, pos + 2, ">");
        } else {
            const std::size_t close = after(text, pos + 1, ">");
            const bool selfClosing = close >= 2 && close <= text.size() && text[close - 2] == '/';
            if (++values > limits.maxValues) return moreValuesThan(limits);
            // The <plist> element around the value is one level more than the binary form has.
            if (depth > limits.maxDepth) return deeperThan(limits);
            if (!selfClosing) ++depth;
            pos = close;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> plistShapeProblem(std::string_view bytes, const PlistLimits& limits) {
    if (bytes.size() > limits.maxBytes) {
        return "larger than " + std::to_string(limits.maxBytes) + " bytes";
    }
    if (bytes.starts_with(kBinaryMagic)) return BinaryPlistShape(bytes).check(limits);
    return xmlShapeProblem(bytes, limits);
}

}  // namespace tarnwick
