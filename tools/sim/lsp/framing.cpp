#include "tools/sim/lsp/framing.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace zeksim {

namespace {

// The most bytes a header block may take before its blank line: a client
// that sends endless garbage is not buffered for ever.
constexpr size_t kLongestHeader = 8192;

// The value of Content-Length in a header block, or -1 when it has none or
// not a plain decimal number within kLargestMessage.
long long BodyLength(const std::string &header)
{
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find("\r\n", start);
        if (end == std::string::npos)
            end = header.size();
        const std::string field = header.substr(start, end - start);
        const size_t colon = field.find(':');
        if (colon != std::string::npos && strncasecmp(field.c_str(), "Content-Length", colon) == 0 &&
            colon == strlen("Content-Length")) {
            std::string value = field.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            const long long length = strtoll(value.c_str(), nullptr, 10);
            return length <= static_cast<long long>(kLargestMessage) ? length : -1;
        }
        start = end + 2;
    }
    return -1;
}

} // namespace

MessageReader::Result MessageReader::Next(std::string *body, std::string *error)
{
    if (!inBody_) {
        const size_t blank = pending_.find("\r\n\r\n");
        if (blank == std::string::npos) {
            if (pending_.size() <= kLongestHeader)
                return kNothing;
            pending_.clear();
            *error = "a header longer than " + std::to_string(kLongestHeader) + " bytes without its blank line";
            return kBadHeader;
        }
        const long long length = BodyLength(pending_.substr(0, blank));
        pending_.erase(0, blank + 4);
        if (length < 0) {
            *error = "a header without a Content-Length of at most " + std::to_string(kLargestMessage) + " bytes";
            return kBadHeader;
        }
        bodyLength_ = static_cast<size_t>(length);
        inBody_ = true;
    }
    if (pending_.size() < bodyLength_)
        return kNothing;
    body->assign(pending_, 0, bodyLength_);
    pending_.erase(0, bodyLength_);
    inBody_ = false;
    return kMessage;
}

std::string Framed(const std::string &body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace zeksim
