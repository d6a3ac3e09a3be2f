#pragma once

namespace Quenvaro {

class CKyrelStream;

/// Item records hold item records: folders their children, templates the templates of their level-of-detail
/// variants. A file may nest them as deep as it likes, the stack may not: each nested reader holds a guard,
/// and a record deeper than `kMaxDepth` marks its stream damaged instead of being read.
class RecordNestingGuard {
public:
    /// Far deeper than any authored effect.
    static constexpr int kMaxDepth = 256;

    explicit RecordNestingGuard(CKyrelStream& stream);
    RecordNestingGuard(const RecordNestingGuard&) = delete;
    RecordNestingGuard& operator=(const RecordNestingGuard&) = delete;
    ~RecordNestingGuard();

    /// False when the record lies too deep; the stream is then damaged and the record must not be read.
    bool Allowed() const { return allowed_; }

private:
    bool allowed_;
};

}  // namespace Quenvaro
