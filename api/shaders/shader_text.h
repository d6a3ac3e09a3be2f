#pragma once

#include <functional>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

class CTrackMaterial;

// The text work of shader merging: finding identifiers in a shader's source, stripping comments, cutting out
// the body of the entry function and writing the names, declarations and assignments of the packed values.
// Positions are byte indices into the text; reads outside it give its terminator or its first byte, never a
// byte beyond it. Generated lines end with CR LF. None of these keep any state.

/// The packed interpolators of a merged program are float4 slots named by this prefix and the slot number.
inline constexpr const char* kShaderMergePrefix = "_sm_";

// Identifier search

/// True for the characters that may stand next to an identifier: TAB, LF, CR, space and ! & ( ) + , - / : ; <
/// = > ? [ ] |. A '.' is accepted only after one (see `IsPossibleCharsAroundVariable`).
bool IsPossibleCharBeforeOrAfterVariable(char c);
/// True when the `length` bytes at `pos` stand alone in `text`: at its start or after a boundary character,
/// and at its end or before a boundary character or a '.'.
bool IsPossibleCharsAroundVariable(int pos, int length, const CKyrelString& text);
/// The first position at or after `pos` that holds neither a TAB nor a space; the terminator stops it.
int IgnoreSpaces(int pos, const CKyrelString& text);
/// Finds the first occurrence of `name` at or after `start` that stands alone. `pos` receives it, or -1.
bool FindVariable(const CKyrelString& name, const CKyrelString& text, int start, int& pos);
/// Finds the first indexed use of `name` at or after `start` and answers its index: "name[ 3 ]" when
/// `bracketed` (blanks allowed around the digits and before the bracket), "name3" otherwise. `pos` and
/// `length` receive the whole use; -1, -1 and 0 when there is none.
int FindVariable(const CKyrelString& name, bool bracketed, const CKyrelString& text, int start, int& pos, int& length);

/// Replaces every use of `name` that stands alone by `replacement`, searching on behind each replacement;
/// answers the number replaced.
int ReplaceVariable(const CKyrelString& name, const CKyrelString& replacement, CKyrelString& text);
/// Replaces every indexed use of `name` (as `FindVariable` finds them) by what `replace` makes of its index; a
/// use for which it answers the empty text stays. Answers the number replaced.
int ReplaceIndexedVariable(const CKyrelString& name, bool bracketed, CKyrelString& text,
                           const std::function<CKyrelString(int index)>& replace);

// Names of vertex data

/// The texture-coordinate identifier without its set number, and whether its sets are written in brackets.
void GetTexcoordName(bool glsl, bool pixel, bool out, CKyrelString& name, bool& bracketed);
/// The identifier of the vertex position: IN.pos, or pos in GLSL.
void GetPositionName(bool glsl, CKyrelString& name);
/// The float type of `count` (1 to 4) components; empty for any other count.
CKyrelString GetVariableTypeName(bool glsl, int count);

// Editing

/// Removes the comments of `text` and appends two line ends. A comment left open stays.
void DeleteRem(CKyrelString& text);
/// Splits a text that starts inside a function body at the brace that closes it: `body` before that brace,
/// `rest` from it on. Without one, `body` is the whole text and `rest` empty.
void SplitMainFunction(const CKyrelString& text, CKyrelString& body, CKyrelString& rest);
/// Replaces the `length` bytes at `pos` by `replacement` and answers the replacement's length, so that a search
/// loop goes on at `pos` plus the answer. The range is cut to the text.
int ChangeText(const CKyrelString& replacement, int pos, int length, CKyrelString& text);

// Names and texts of the packed values

/// "x", "y", "z" or "w" for component 0 to 3; the zero character for any other.
char GetShaderMergeVariableNameLastChar(int component);
/// The packed name of one component, such as _sm_2.z.
CKyrelString GetShaderMergeVariableName(int slot, int component);
/// Steps to the next component, on to the next slot after w.
void IncShaderMergeVariableName(int& slot, int& component);
/// Where a merged program carries the technique number: component x of slot 0 of its input or output.
CKyrelString GetShaderMergeIDName(bool glsl, bool out);
/// The static copy of one varying of `group` components, such as _sm_varying1_0.
CKyrelString GetShaderMergeVaryingName(int group, int index);
/// The expression that reads `count` packed components from (`slot`, `component`) on: a swizzle within one
/// slot, or a constructor of the components when they cross into the next.
CKyrelString GetShaderMergeEqualRightPart(bool glsl, int count, int slot, int component);
/// `name`, "=" and the read expression; the expression alone when `name` is empty. No ";" is added.
CKyrelString GetShaderTextEqualIn(bool glsl, const CKyrelString& name, int count, int slot, int component);
/// The assignments that store `name` into `count` packed output components from (`slot`, `component`) on.
/// No ";" follows the last one.
CKyrelString GetShaderTextEqualOut(const CKyrelString& name, int count, int slot, int component);
/// Appends the declarations of the packed slots that hold `count` floats; nothing for none.
void GetShaderMergeStructText(bool glsl, int count, CKyrelString& text);

/// True when `a` and `b` are the same texture layer, or when neither animates its texture coordinates.
bool CompareTracks(const CTrackMaterial* a, const CTrackMaterial* b);

}  // namespace Quenvaro
