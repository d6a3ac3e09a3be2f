// The lists an emitter keeps for the host of what its merged shader programs read.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <string>
#include <vector>

#include "emitter/kyrel_emitter.h"
#include "items/user_variables.h"

namespace Quenvaro {
namespace {

// An emitter whose list holds uniforms named by `names`; a name starting with "d" is a diagram constant.
void Fill(CKyrelEmitter& emitter, const std::vector<const char*>& names) {
    for (const char* name : names) {
        EmitterUniform& uniform = emitter.uniforms.emplace_back();
        uniform.record.name = name;
        uniform.record.host_value = -1;
        if (name[0] == 'd') {
            emitter.diagram_constants.push_back({0, 0, 0.0f});
            uniform.diagram = static_cast<int>(emitter.diagram_constants.size()) - 1;
        }
    }
}

// The names `GetNextUniform` hands out until it answers -2, and that answer.
std::vector<std::string> Round(CKyrelEmitter& emitter) {
    std::vector<std::string> names;
    KYREL_UNIFORM out{};
    while (emitter.GetNextUniform(&out) == CKyrelEmitter::kDone) {
        names.emplace_back(out.name);
    }
    return names;
}

TEST(EmitterMergeLists, UniformsAreHandedOutRoundAfterRound) {
    CKyrelEmitter emitter;
    Fill(emitter, {"a", "b", "c"});
    EXPECT_EQ(Round(emitter), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Round(emitter), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(EmitterMergeLists, TheHostSetsOrRemovesTheRecordHandedOutLast) {
    CKyrelEmitter emitter;
    Fill(emitter, {"a", "b", "c"});
    int host_thing = 0;
    EXPECT_EQ(emitter.SetUniformData(3, &host_thing), CKyrelEmitter::kFailed);  // nothing handed out yet

    KYREL_UNIFORM out{};
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_EQ(emitter.SetUniformData(3, &host_thing), CKyrelEmitter::kDone);
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_STREQ(out.name, "b");
    // Removing b moves c down; the round goes on with it.
    EXPECT_EQ(emitter.SetUniformData(-1, nullptr), CKyrelEmitter::kDone);
    EXPECT_EQ(emitter.SetUniformData(1, nullptr), CKyrelEmitter::kFailed);
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_STREQ(out.name, "c");
    EXPECT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kFailed);

    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_STREQ(out.name, "a");
    EXPECT_EQ(out.host_value, 3);
    EXPECT_EQ(out.host_data, &host_thing);
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_EQ(out.host_value, -1);
    EXPECT_EQ(out.host_data, nullptr);
}

TEST(EmitterMergeLists, ADiagramUniformNamesItsValueWhereverTheListKeepsIt) {
    CKyrelEmitter emitter;
    Fill(emitter, {"d0", "x", "d1"});
    // The list grows past its room: the values move.
    for (int i = 0; i < 100; ++i) {
        emitter.diagram_constants.push_back({0, 0, 0.0f});
    }
    emitter.diagram_constants[0].value = 2.5f;
    emitter.diagram_constants[1].value = -4.0f;
    KYREL_UNIFORM out{};
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_EQ(out.data, &emitter.diagram_constants[0].value);
    EXPECT_EQ(*static_cast<const float*>(out.data), 2.5f);
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    ASSERT_EQ(emitter.GetNextUniform(&out), CKyrelEmitter::kDone);
    EXPECT_EQ(*static_cast<const float*>(out.data), -4.0f);

    // A copy's records name the copy's values.
    CKyrelEmitter copy;
    copy.uniforms = emitter.uniforms;
    copy.diagram_constants = emitter.diagram_constants;
    copy.BindUniformAddresses();
    EXPECT_EQ(copy.uniforms[0].record.data, &copy.diagram_constants[0].value);
}

TEST(EmitterMergeLists, DiagramConstantsAreEvaluatedOnlyOnceTheTimeHasMoved) {
    CKyrelEmitter emitter;
    // A diagram variable without its emitter curve evaluates to 0.
    emitter.variables.Add()->kind = KYREL_VARIABLE_DIAGRAM;
    Fill(emitter, {"d0"});
    emitter.time = 40.0;
    emitter.RecalcDiagramConst();
    EXPECT_EQ(emitter.diagram_time, 40.0);

    emitter.diagram_constants[0].value = 7.0f;
    emitter.RecalcDiagramConst();
    EXPECT_EQ(emitter.diagram_constants[0].value, 7.0f);
    emitter.time = 80.0;
    emitter.RecalcDiagramConst();
    EXPECT_EQ(emitter.diagram_constants[0].value, 0.0f);
    EXPECT_EQ(emitter.diagram_time, 80.0);
}

}  // namespace
}  // namespace Quenvaro
