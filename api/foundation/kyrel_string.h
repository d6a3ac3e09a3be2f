#pragma once

#include <memory>

namespace Quenvaro {

/// The library's one string: an owned, zero-terminated byte buffer and its length. Names are compared byte
/// for byte and case-sensitively, whatever character set they use. Every change allocates exactly the
/// bytes needed, and the empty text none; strings are names, paths and lines of shader text, and bulk text
/// is built by `+=`.
///
/// Apart from the counted constructor, the length is always the number of bytes before the first zero, so a
/// zero character appended or given to the constructor adds nothing. A string that was moved from is empty.
class CKyrelString {
public:
    CKyrelString();
    explicit CKyrelString(char c);
    CKyrelString(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
    /// A buffer of `length` + 1 bytes holding the empty text, with `length` recorded; the caller fills it.
    explicit CKyrelString(int length);
    CKyrelString(const CKyrelString& other);
    CKyrelString(CKyrelString&& other) noexcept;
    virtual ~CKyrelString();

    CKyrelString& operator=(const CKyrelString& other);
    CKyrelString& operator=(CKyrelString&& other) noexcept;
    CKyrelString& operator=(const char* text);

    CKyrelString operator+(const CKyrelString& other) const;
    CKyrelString operator+(char c) const;
    CKyrelString operator+=(const CKyrelString& other);

    bool operator==(const CKyrelString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const CKyrelString& other) const;
    bool operator!=(const char* text) const;
    bool operator<(const CKyrelString& other) const;
    bool operator>(const CKyrelString& other) const;

    const char* c_str() const { return buffer_ ? buffer_.get() : ""; }
    /// Writable text, `length()` + 1 bytes, for the counted constructor's caller.
    char* data();
    int length() const { return length_; }
    bool empty() const { return length_ == 0; }

    /// The character at `index`, clamped: below 0 gives the first, above the length the last, and the
    /// length itself the terminator.
    char operator[](int index) const;

    /// The index of the first `c` at or after `start` within the text, or -1; -1 also for a `start` below 0 or
    /// not below the length.
    int FindChar(char c, int start) const;
    /// The index of the first occurrence of `text` at or after `start`, with the same rules as `FindChar`.
    int Find(const char* text, int start) const;
    int Find(const CKyrelString& text, int start) const;
    /// The `count` bytes from `start`; a range outside the string is cut to the part inside it.
    CKyrelString substr(int start, int count) const;
    CKyrelString Left(int count) const;
    CKyrelString Right(int count) const;
    CKyrelString Mid(int start, int count) const;
    /// The text before the last '/' or '\', or the empty text when neither occurs.
    CKyrelString GetPathOnly() const;

    /// The number the text begins with, read as the C runtime's `atoi` and `atof` read it in the "C" locale
    /// (leading white space, a sign, digits); 0 when it begins with none. An integer beyond the int range
    /// gives the nearest end of it.
    int StringToInt() const;
    double StringToDouble() const;
    /// Formats one number with a printf pattern such as "%d" or "%.2f", in the "C" locale whatever the host's;
    /// the result is cut to 31 bytes.
    void Format(const char* pattern, int value);
    void Format(const char* pattern, unsigned int value);
    void Format(const char* pattern, double value);
    void Format(const char* pattern, char value);
    /// Centres the text in `width` characters when it is shorter.
    void ToSize(int width);
    /// Milliseconds a reader needs for the text: 1000 plus 50 per character that is not a space.
    int TimeOfReading() const;

private:
    void Assign(const char* text, int length);

    std::unique_ptr<char[]> buffer_;
    int length_ = 0;
};

/// Appends a carriage return and a line feed.
void AddEnterToString(CKyrelString& text);

}  // namespace Quenvaro
