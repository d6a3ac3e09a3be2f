#pragma once

#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"

namespace Quenvaro {

// A vertex-colour blend works on colours of four floats in 0..1 (x red, y green, z blue, w alpha). Each layer
// of a blend names an operation and a parameter for the RGB channels and another pair for alpha, by their
// index in the four global tables below. Compiling a blend runs once per object part, so a call through these
// tables per corner costs nothing a frame would notice.

/// Combines a source colour into a target colour.
class CMeshColorSetOperation {
public:
    virtual ~CMeshColorSetOperation() = default;
    virtual void Execute(CPointVector4* target, CPointVector4* source) = 0;
};

class CMeshColorSetOperationRGBEqual : public CMeshColorSetOperation {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
class CMeshColorSetOperationRGBMul : public CMeshColorSetOperation {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
/// Each channel saturates at 1.
class CMeshColorSetOperationRGBAdd : public CMeshColorSetOperation {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
/// Each channel stops at 0.
class CMeshColorSetOperationRGBSub : public CMeshColorSetOperation {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};

class CMeshColorSetOperationAlphaEqual : public CMeshColorSetOperationRGBEqual {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
class CMeshColorSetOperationAlphaMul : public CMeshColorSetOperationRGBMul {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
class CMeshColorSetOperationAlphaAdd : public CMeshColorSetOperationRGBAdd {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};
class CMeshColorSetOperationAlphaSub : public CMeshColorSetOperationRGBSub {
public:
    void Execute(CPointVector4* target, CPointVector4* source) override;
};

/// Turns a set's colour into the value a layer combines, in place.
class CMeshColorSetParam {
public:
    virtual ~CMeshColorSetParam() = default;
    virtual void Convertation(CPointVector4* colour) = 0;
    /// The label an authoring tool shows for the parameter.
    virtual void GetText(CKyrelString& text) = 0;
};

class CMeshColorSetParamRGBData : public CMeshColorSetParam {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamRGBOneMinusData : public CMeshColorSetParam {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamRGBZero : public CMeshColorSetParam {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamRGBOne : public CMeshColorSetParam {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};

class CMeshColorSetParamAlphaData : public CMeshColorSetParamRGBData {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamAlphaOneMinusData : public CMeshColorSetParamRGBOneMinusData {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamAlphaZero : public CMeshColorSetParamRGBZero {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};
class CMeshColorSetParamAlphaOne : public CMeshColorSetParamRGBOne {
public:
    void Convertation(CPointVector4* colour) override;
    void GetText(CKyrelString& text) override;
};

/// The indices a blend layer stores for its operations and parameters.
enum MeshColourOperation : int {
    kColourReplace = 0,
    kColourMultiply = 1,
    kColourAdd = 2,
    kColourSubtract = 3,
};
enum MeshColourParameter : int {
    kColourParamData = 0,
    kColourParamOneMinusData = 1,
    kColourParamZero = 2,
    kColourParamOne = 3,
};
inline constexpr int kColourTableSize = 4;

/// The four RGB operations in index order.
class CMeshColorSetOperationsRGBList {
public:
    CMeshColorSetOperationsRGBList();
    CMeshColorSetOperationsRGBList(const CMeshColorSetOperationsRGBList&) = delete;
    CMeshColorSetOperationsRGBList& operator=(const CMeshColorSetOperationsRGBList&) = delete;
    virtual ~CMeshColorSetOperationsRGBList() = default;

    void Clear();
    int GetCount() const { return static_cast<int>(entries_.size()); }
    /// Entry `i`, or null for an index the table does not hold.
    CMeshColorSetOperation* Get(int i) const;

protected:
    explicit CMeshColorSetOperationsRGBList(std::vector<std::unique_ptr<CMeshColorSetOperation>> entries);

private:
    std::vector<std::unique_ptr<CMeshColorSetOperation>> entries_;
};

/// The four alpha operations in index order.
class CMeshColorSetOperationsAlphaList : public CMeshColorSetOperationsRGBList {
public:
    CMeshColorSetOperationsAlphaList();
};

/// The four RGB parameters in index order.
class CMeshColorSetParamsRGBList {
public:
    CMeshColorSetParamsRGBList();
    CMeshColorSetParamsRGBList(const CMeshColorSetParamsRGBList&) = delete;
    CMeshColorSetParamsRGBList& operator=(const CMeshColorSetParamsRGBList&) = delete;
    virtual ~CMeshColorSetParamsRGBList() = default;

    void Clear();
    int GetCount() const { return static_cast<int>(entries_.size()); }
    /// Entry `i`, or null for an index the table does not hold.
    CMeshColorSetParam* Get(int i) const;

protected:
    explicit CMeshColorSetParamsRGBList(std::vector<std::unique_ptr<CMeshColorSetParam>> entries);

private:
    std::vector<std::unique_ptr<CMeshColorSetParam>> entries_;
};

/// The four alpha parameters in index order.
class CMeshColorSetParamsAlphaList : public CMeshColorSetParamsRGBList {
public:
    CMeshColorSetParamsAlphaList();
};

extern CMeshColorSetOperationsRGBList mesh_color_set_operation_rgb;
extern CMeshColorSetOperationsAlphaList mesh_color_set_operation_alpha;
extern CMeshColorSetParamsRGBList mesh_color_set_param_rgb;
extern CMeshColorSetParamsAlphaList mesh_color_set_param_alpha;

}  // namespace Quenvaro
