// The base layer between an editor and `zek-sim lsp`: each message is a
// header block ("Content-Length: N", blank line) followed by N bytes of JSON.
#ifndef ZEK_SIM_LSP_FRAMING_H
#define ZEK_SIM_LSP_FRAMING_H

#include <stddef.h>

#include <string>

namespace zeksim {

// The largest message body taken: a program's text (kLargestProgram) with
// JSON's escapes around it fits many times over.
constexpr size_t kLargestMessage = 64u << 20;

// Cuts the bytes the client sends into message bodies, whatever pieces they
// come in.
class MessageReader {
public:
    enum Result { kNothing, kMessage, kBadHeader };
    void Feed(const char *bytes, size_t size) { pending_.append(bytes, size); }
    // The next whole message's body; kBadHeader with `error` when a header
    // block gives no usable length (that block is skipped, so the next
    // message still reads).
    Result Next(std::string *body, std::string *error);

private:
    std::string pending_;
    size_t bodyLength_ = 0;
    bool inBody_ = false;
};

// A body with its header, ready to write.
std::string Framed(const std::string &body);

} // namespace zeksim

#endif
