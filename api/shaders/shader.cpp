/*
 * Stores, copies and edits shaders: a text per profile, references to uniforms and functions,
 * per-particle inputs and constants. Every list goes through one helper that writes or reads its
 * count and entries, so both directions share a single field order. Text access works on the
 * current profile and creates its entry on demand, while writing drops the entries that are still
 * empty.
 */
#include "shaders/shader.h"

#include <algorithm>

#include "foundation/stream.h"

namespace Quenvaro {

namespace {

// The least each stored entry takes: a text's words and an empty text; a reference's ID; a parameter's
// words and an empty text; a constant of the old layout, with two empty texts and its four values.
constexpr uint64_t kSmallestText = 4 + 4 + 1;
constexpr uint64_t kReference = 4;
constexpr uint64_t kSmallestParameter = 4 + 4 + 1;
// The old layout is the lower bound at 26 bytes; the new one adds a marker and a version of 4
// bytes each.
constexpr uint64_t kSmallestConstant = 4 + 4 + 1 + 1 + 4 * 4;

// Writes or reads one list of a record: its count and then each entry.
template <class Entry, class Transfer>
void TransferList(CKyrelStream& stream, std::vector<Entry>& list, uint64_t smallest, Transfer transfer) {
    int count = static_cast<int>(list.size());
    stream.Transfer(count);
    if (stream.IsLoading()) {
        list.clear();
        // The count is checked before the resize, so a damaged one cannot cause a huge allocation;
        // the list then stays empty.
        if (count == 0 || !stream.CanHold(count, smallest)) {
            return;
        }
        list.resize(static_cast<size_t>(count));
    }
    for (Entry& entry : list) {
        // Once the stream is damaged, the remaining entries keep their default values, but the
        // list keeps its full length.
        if (stream.IsDamaged()) {
            break;
        }
        transfer(entry);
    }
}

template <class Entry>
void EraseAt(std::vector<Entry>& list, int i) {
    if (i >= 0 && i < static_cast<int>(list.size())) {
        list.erase(list.begin() + i);
    }
}

}  // namespace

void SHADER_TEXT::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, profile_id, text);
}

void SHADER_PARAMETER::Serialize(CKyrelStream& stream) {
    stream.Transfer(version, parameter, text);
}

void SHADER_CONST::Serialize(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        uint32_t marker = kRecordMarker;
        version = kCurrentVersion;
        stream.Transfer(marker, version, id);
    } else {
        // The old layout starts with the ID; an old constant whose ID is the marker is taken for the new layout.
        stream.Transfer(id);
        version = 0;
        // The first word was read as the ID. If it is the marker, the version and the real ID
        // follow and replace both fields; otherwise version 0 marks the old layout.
        if (id == kRecordMarker) {
            stream.Transfer(version, id);
        }
    }
    stream.Transfer(type);
    // An old type of -1 becomes 0, which is `kBindable`, and an old 3 becomes 4 components.
    if (stream.IsLoading() && version == 0) {
        ++type;
    }
    stream.Transfer(name, comment, values[0], values[1], values[2], values[3]);
    version = kCurrentVersion;
}

CShader& CShader::operator=(const CShader& other) {
    // Without this check, `ClearShader` would empty the very lists that are about to be copied.
    if (this == &other) {
        return *this;
    }
    ClearShader();
    header_word = other.header_word;
    block_version = other.block_version;
    sub_version = other.sub_version;
    name = other.name;
    id = other.id;
    header_flag = other.header_flag;
    item_version = other.item_version;
    library_id = other.library_id;
    comment = other.comment;
    shader_version = other.shader_version;
    function = other.function;
    shader_kind = other.shader_kind;
    current_profile_id = other.current_profile_id;
    texts = other.texts;
    uniforms = other.uniforms;
    functions = other.functions;
    parameters = other.parameters;
    constants = other.constants;
    return *this;
}

void CShader::Serialize(CKyrelStream& stream, bool skip_bodies) {
    if (stream.IsStoring()) {
        // Asking for the text of a profile that has none adds an empty entry, and those are
        // removed here. Pointers into `texts` do not survive this, so fetch them again after
        // writing.
        std::erase_if(texts, [](const SHADER_TEXT& text) { return text.text.empty(); });
    } else {
        ClearShader();
    }
    CShaderBaseItem::Serialize(stream, skip_bodies);
    stream.Transfer(shader_version, function, shader_kind, current_profile_id);
    // The five lists follow each other without any tag, so their order is part of the format and
    // must stay the same.
    TransferList(stream, texts, kSmallestText, [&](SHADER_TEXT& text) { text.Serialize(stream); });
    TransferList(stream, uniforms, kReference, [&](VARIABLE_ID& reference) { stream.Transfer(reference.id); });
    TransferList(stream, functions, kReference, [&](VARIABLE_ID& reference) { stream.Transfer(reference.id); });
    TransferList(stream, parameters, kSmallestParameter,
                 [&](SHADER_PARAMETER& parameter) { parameter.Serialize(stream); });
    TransferList(stream, constants, kSmallestConstant, [&](SHADER_CONST& constant) { constant.Serialize(stream); });
    // The field returns to 0 after reading as well as writing, so a stored value does not carry
    // over into the next write.
    shader_version = 0;
}

void CShader::ClearShader() {
    // Only the lists are emptied; the kind, the function flag and the current profile keep their
    // values.
    texts.clear();
    uniforms.clear();
    functions.clear();
    parameters.clear();
    constants.clear();
}

SHADER_TEXT* CShader::GetCurrentShaderProfile() {
    for (SHADER_TEXT& text : texts) {
        if (text.profile_id == current_profile_id) {
            return &text;
        }
    }
    // The new entry may move the whole vector, so text pointers obtained earlier can become
    // invalid.
    SHADER_TEXT& added = texts.emplace_back();
    added.profile_id = current_profile_id;
    return &added;
}

const char* CShader::GetShaderText() {
    // The characters belong to the stored text, so the pointer is good only until that text or the
    // list changes.
    return GetCurrentShaderProfile()->text.c_str();
}

int CShader::GetShaderTextLength() {
    return GetCurrentShaderProfile()->text.length();
}

void CShader::SetShaderText(const CKyrelString& text) {
    GetCurrentShaderProfile()->text = text;
}

VARIABLE_ID* CShader::AddVariable() {
    // The pointer holds until the next reference is added or one before it is removed.
    return &uniforms.emplace_back();
}

void CShader::DeleteVariable(int i) {
    EraseAt(uniforms, i);
}

VARIABLE_ID* CShader::AddFunction() {
    return &functions.emplace_back();
}

void CShader::DeleteFunction(int i) {
    EraseAt(functions, i);
}

int CShader::AddParam() {
    parameters.emplace_back();
    // An index, unlike a pointer, stays usable when the vector grows.
    return static_cast<int>(parameters.size()) - 1;
}

void CShader::DeleteParam(int i) {
    EraseAt(parameters, i);
}

SHADER_CONST* CShader::AddConst() {
    return &constants.emplace_back();
}

void CShader::DeleteConst(int i) {
    // Later constants move down by one, so removing entry 1 of 3 turns entry 2 into entry 1.
    EraseAt(constants, i);
}

}  // namespace Quenvaro
