/*
 * Keeps a text as an owned byte buffer plus a length, and replaces the two together. Assignment
 * from a text or another string copies into a fresh buffer through one shared routine, while moves
 * hand the buffer over and zero the source's length. Joining, cutting and padding start from the
 * counted constructor, whose zeroed buffer supplies the terminator, and then copy bytes into
 * place. Reads mostly go through `c_str()`, which gives an empty literal when no buffer is held.
 * Searches stay within the recorded length, whereas integer parsing and the ordering operators
 * stop at a zero byte.
 */
#include "foundation/kyrel_string.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/c_locale.h"
#include "foundation/numeric.h"

namespace Quenvaro {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// sprintf's buffer for one formatted number: 31 bytes of text and the terminator.
constexpr int kFormatBufferSize = 32;
// Reading time: 60000 ms per minute at 1200 characters per minute, plus a second to start reading.
constexpr double kReadingMsPerMinute = 60000.0;
constexpr double kCharactersPerMinute = 1200.0;
constexpr int kReadingStartMs = 1000;

// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, the C
// locale's white space. Comparing plain chars keeps the host's locale out and accepts negative
// char values, which `isspace` does not.
bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Takes the text length and adds the terminator's byte itself. The bytes are left uninitialised,
// so the caller must write the terminator as well as the text.
std::unique_ptr<char[]> NewBuffer(int length) {
    return std::make_unique_for_overwrite<char[]>(length + 1);
}

}  // namespace

// The empty text holds no buffer, so that making, clearing and copying empty strings never allocates: the
// teardown paths that reset names cannot then fail.
CKyrelString::CKyrelString() = default;

CKyrelString::CKyrelString(char c) {
    const char text[2] = {c, '\0'};
    Assign(text, c == '\0' ? 0 : 1);
}

CKyrelString::CKyrelString(const char* text) {
    *this = text;
}

CKyrelString::CKyrelString(int length) {
    // A negative length counts as 0, which still allocates one byte for the terminator.
    length_ = length < 0 ? 0 : length;
    // Zeroed whole, so that whatever the caller leaves unfilled still ends the text.
    buffer_ = std::make_unique<char[]>(length_ + 1);
}

CKyrelString::CKyrelString(const CKyrelString& other) {
    // The members already start as null and 0, so returning here leaves a valid empty string.
    if (other.length_ == 0) {
        return;
    }
    // The whole counted buffer moves, so a counted string copies as it stands.
    buffer_ = NewBuffer(other.length_);
    std::memcpy(buffer_.get(), other.c_str(), static_cast<size_t>(other.length_) + 1);
    length_ = other.length_;
}

CKyrelString::CKyrelString(CKyrelString&& other) noexcept : buffer_(std::move(other.buffer_)), length_(other.length_) {
    other.length_ = 0;
}

CKyrelString::~CKyrelString() = default;

CKyrelString& CKyrelString::operator=(const CKyrelString& other) {
    if (this != &other) {
        Assign(other.c_str(), other.length_);
    }
    return *this;
}

CKyrelString& CKyrelString::operator=(CKyrelString&& other) noexcept {
    // Without this test a self-move would keep the buffer but set the length to 0, losing the
    // text.
    if (this != &other) {
        buffer_ = std::move(other.buffer_);
        length_ = other.length_;
        other.length_ = 0;
    }
    return *this;
}

CKyrelString& CKyrelString::operator=(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    Assign(text, static_cast<int>(std::strlen(text)));
    return *this;
}

// The new buffer is filled before the old one goes, so a text taken from this string itself stays valid.
void CKyrelString::Assign(const char* text, int length) {
    if (length == 0) {
        buffer_.reset();
        length_ = 0;
        return;
    }
    std::unique_ptr<char[]> buffer = NewBuffer(length);
    std::memcpy(buffer.get(), text, static_cast<size_t>(length));
    buffer[length] = '\0';
    buffer_ = std::move(buffer);
    length_ = length;
}

// `c_str()` may point at a literal that must not be written to, so a string without a buffer first
// gets one of its own, holding just the terminator. The length is unchanged.
char* CKyrelString::data() {
    if (!buffer_) {
        buffer_ = NewBuffer(0);
        buffer_[0] = '\0';
    }
    return buffer_.get();
}

CKyrelString CKyrelString::operator+(const CKyrelString& other) const {
    // For "ab" + "cde" the result has 6 zeroed bytes: "ab" goes to offset 0, "cde" to offset 2,
    // and byte 5 remains as the terminator.
    CKyrelString result(length_ + other.length_);
    // An empty side holds no buffer and adds nothing.
    if (length_ > 0) {
        std::memcpy(result.buffer_.get(), buffer_.get(), static_cast<size_t>(length_));
    }
    if (other.length_ > 0) {
        std::memcpy(result.buffer_.get() + length_, other.buffer_.get(), static_cast<size_t>(other.length_));
    }
    return result;
}

CKyrelString CKyrelString::operator+(char c) const {
    if (c == '\0') {
        return *this;
    }
    CKyrelString result(length_ + 1);
    std::memcpy(result.buffer_.get(), c_str(), static_cast<size_t>(length_));
    result.buffer_[length_] = c;
    return result;
}

// The joined text is built in full before it replaces this one, so appending a string to itself
// works. Each append copies the whole text so far.
CKyrelString CKyrelString::operator+=(const CKyrelString& other) {
    *this = *this + other;
    return *this;
}

bool CKyrelString::operator==(const CKyrelString& other) const {
    // Equal lengths are required first, so `memcmp` never reads beyond the shorter text.
    return length_ == other.length_ && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(length_)) == 0;
}

bool CKyrelString::operator==(const char* text) const {
    return std::strcmp(c_str(), text ? text : "") == 0;
}

bool CKyrelString::operator!=(const CKyrelString& other) const {
    return std::strcmp(c_str(), other.c_str()) != 0;
}

bool CKyrelString::operator!=(const char* text) const {
    return std::strcmp(c_str(), text ? text : "") != 0;
}

bool CKyrelString::operator<(const CKyrelString& other) const {
    return std::strcmp(c_str(), other.c_str()) < 0;
}

bool CKyrelString::operator>(const CKyrelString& other) const {
    return std::strcmp(c_str(), other.c_str()) > 0;
}

char CKyrelString::operator[](int index) const {
    // The empty text is caught here because the clamp below would otherwise read index -1.
    if (length_ == 0 || index <= 0) {
        return c_str()[0];
    }
    if (index > length_) {
        return c_str()[length_ - 1];
    }
    return c_str()[index];
}

int CKyrelString::FindChar(char c, int start) const {
    if (start < 0 || start >= length_) {
        return -1;
    }
    // The search covers `length_ - start` bytes, so looking for '\0' does not find the terminator.
    const void* found = std::memchr(c_str() + start, c, static_cast<size_t>(length_ - start));
    return found ? static_cast<int>(static_cast<const char*>(found) - c_str()) : -1;
}

int CKyrelString::Find(const char* text, int start) const {
    if (text == nullptr || start < 0 || start >= length_) {
        return -1;
    }
    // An empty `text` matches at `start` itself, provided `start` has passed the check above.
    const size_t found = std::string_view(c_str(), static_cast<size_t>(length_)).find(text, static_cast<size_t>(start));
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

int CKyrelString::Find(const CKyrelString& text, int start) const {
    return Find(text.c_str(), start);
}

CKyrelString CKyrelString::substr(int start, int count) const {
    // The asked range [start, start + count) meets the text in [from, to); 64 bits so that no sum overflows.
    const int64_t from = start < 0 ? 0 : (start > length_ ? length_ : start);
    // With a length of 5, start -2 and count 4 give [0, 2), and start 3 and count 10 give [3, 5).
    // A negative count puts `to` below `from` or 0, and the cut is empty.
    int64_t to = static_cast<int64_t>(start) + count;
    to = to > length_ ? length_ : to;
    const int cut = to > from ? static_cast<int>(to - from) : 0;
    CKyrelString result(cut);
    std::memcpy(result.buffer_.get(), c_str() + from, static_cast<size_t>(cut));
    return result;
}

CKyrelString CKyrelString::Left(int count) const {
    return substr(0, count);
}

CKyrelString CKyrelString::Right(int count) const {
    // Returning early also keeps `length_ - count` from overflowing on a very negative count.
    if (count <= 0) {
        return CKyrelString();
    }
    return substr(count >= length_ ? 0 : length_ - count, count);
}

CKyrelString CKyrelString::Mid(int start, int count) const {
    return substr(start, count);
}

CKyrelString CKyrelString::GetPathOnly() const {
    // Scanning from the end finds the last separator of either kind: "a/b\c" gives "a/b", "dir/"
    // gives "dir", and "/x" gives the empty text.
    for (int i = length_ - 1; i >= 0; --i) {
        if (c_str()[i] == '/' || c_str()[i] == '\\') {
            return substr(0, i);
        }
    }
    return CKyrelString();
}

int CKyrelString::StringToInt() const {
    const char* p = c_str();
    while (IsCSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    // One sign at most is skipped, so "+-5" meets no digit and gives 0.
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Gathered as a negative number, whose range holds INT_MIN, and saturated as it grows.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        // The limit lies one below INT_MIN, so a long run of digits stays out of range without
        // overflowing 64 bits. "2147483648" gathers -2147483648, which negates to one past INT_MAX
        // and is clamped, while "-2147483648" is kept exactly.
        if (value < INT64_C(-2147483649)) {
            value = INT64_C(-2147483649);
        }
    }
    if (!negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

double CKyrelString::StringToDouble() const {
    return ParseDoubleInCLocale(c_str());
}

void CKyrelString::Format(const char* pattern, int value) {
    // The zeroed buffer makes a null pattern yield the empty text. Formatting ends before the
    // assignment, so the pattern may be this string's own text.
    char buffer[kFormatBufferSize] = {};
    if (pattern != nullptr) {
        FormatInCLocale(buffer, sizeof buffer, pattern, value);
    }
    *this = buffer;
}

void CKyrelString::Format(const char* pattern, unsigned int value) {
    char buffer[kFormatBufferSize] = {};
    if (pattern != nullptr) {
        FormatInCLocale(buffer, sizeof buffer, pattern, value);
    }
    *this = buffer;
}

void CKyrelString::Format(const char* pattern, double value) {
    char buffer[kFormatBufferSize] = {};
    if (pattern != nullptr) {
        FormatInCLocale(buffer, sizeof buffer, pattern, value);
    }
    *this = buffer;
}

void CKyrelString::Format(const char* pattern, char value) {
    char buffer[kFormatBufferSize] = {};
    if (pattern != nullptr) {
        // "%c" reads an int argument, hence the widening; "%d" would print the character's code.
        FormatInCLocale(buffer, sizeof buffer, pattern, static_cast<int>(value));
    }
    *this = buffer;
}

void CKyrelString::ToSize(int width) {
    if (length_ >= width) {
        return;
    }
    // An odd remainder goes to the right: 5 characters in a width of 10 get 2 spaces before and 3
    // after.
    const int before = (width - length_) / 2;
    CKyrelString result(width);
    std::memset(result.buffer_.get(), ' ', static_cast<size_t>(width));
    std::memcpy(result.buffer_.get() + before, c_str(), static_cast<size_t>(length_));
    *this = std::move(result);
}

int CKyrelString::TimeOfReading() const {
    int letters = 0;
    for (int i = 0; i < length_; ++i) {
        // Bytes are counted, so tabs and line ends add time too, and a multi-byte character counts
        // once per byte.
        if (c_str()[i] != ' ') {
            ++letters;
        }
    }
    // "Hi you" has 5 counted bytes: 5 * 60000 / 1200 = 250, plus 1000 gives 1250. The product is a
    // double, so it cannot overflow an int.
    return TruncateToInt(letters * kReadingMsPerMinute / kCharactersPerMinute) + kReadingStartMs;
}

void AddEnterToString(CKyrelString& text) {
    // The closing zero is required because the string constructor measures this array with
    // `strlen`.
    const char enter[3] = {kCarriageReturn, kLineFeed, '\0'};
    text += CKyrelString(enter);
}

}  // namespace Quenvaro
