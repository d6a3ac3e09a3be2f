#pragma once

#include <array>
#include <memory>

#include "bridge/bridge_stream.h"
#include "foundation/axis.h"
#include "particles/work_context.h"

namespace Quenvaro {

/// The axis convention the host works in, with its inverse and, per host axis, the library axis it becomes.
/// Values coming in are converted by `index`, values going out by `back`.
struct AxisState {
    int index = 0;
    int back = 0;
    std::array<int, 3> to_axis{0, 1, 2};
    std::array<int, 3> to_axis_back{0, 1, 2};
};

/// The one holder of every registry and of the library-wide objects that die with `Kyrel_DestroyAll`.
/// Everything is created on first need, so after `Kyrel_DestroyAll` the next call finds fresh, empty
/// registries.
class CAPIData {
public:
    CAPIData();
    ~CAPIData();
    CAPIData(const CAPIData&) = delete;
    CAPIData& operator=(const CAPIData&) = delete;

    /// Creates the registries when they are absent.
    void Init();
    /// Deletes every registry and the objects in them.
    void Clear();

    CBridgeStream* GetBridgeStream() const { return streams_.get(); }
    Context* GetContext() const { return context_.get(); }

    int GetInverseAxis(int convention) const { return inverse_axis_[static_cast<size_t>(convention)]; }
    AxisState& GetAxis() { return axis_; }

private:
    void BuildInverseAxisTable();

    std::unique_ptr<CBridgeStream> streams_;
    std::unique_ptr<Context> context_;
    std::array<int, kAxisConventionCount> inverse_axis_{};
    AxisState axis_;
};

/// The holder, with its registries created.
CAPIData& GetApiData();

}  // namespace Quenvaro
