/*
 * Checks how user variables and their lists are read, written, copied, compared and handed out,
 * using records packed by hand so that the tests spell out the stored layout. VariableHead gives
 * the fields that open a record; a test appends curve flags, curves and settings behind it, then
 * reads the bytes into a CMeta or CMetaList. An end position equal to the record's size shows that
 * the reader took neither too little nor too much. The diagram tests set the shared random index
 * themselves, so that a draw, or its absence, shows in GetRndIndex.
 */
#include "items/user_variables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/random.h"
#include "items/item_bytes.h"

namespace Quenvaro {
namespace {

using item_bytes::Bytes;

/// A range curve whose value line holds `low` and interval line `high`, mapped onto 0..10.
std::unique_ptr<CParamMinMax> RangeCurve(float low, float high) {
    // Point values are percentages of the min to max range, so RangeCurve(20, 40) spans 2 to 4.
    // CreateBeziers comes last, after both lines have their points.
    auto curve = std::make_unique<CParamMinMax>();
    curve->min = 0.0f;
    curve->max = 10.0f;
    curve->AddPoint(0.0f, low, -1);
    curve->AddPointInterval(0.0f, high, -1);
    curve->CreateBeziers();
    return curve;
}

// Takes either curve type, CParamMinMax or CParamLib. The bytes come from the curve's own writer,
// so tests that use this check where a curve sits in a record, not how the curve itself is laid
// out.
template <class Curve>
Bytes CurveRecord(Curve& curve) {
    Bytes b;
    for (unsigned char byte : item_bytes::Write(curve)) {
        b.U8(byte);
    }
    return b;
}

/// The fields every variable record starts with.
Bytes VariableHead(int version, const std::string& name, int kind) {
    // The chain builds on a temporary, and std::move hands its buffer to the returned value
    // instead of copying it. A version 1 record continues with its curve flags after the last
    // text.
    return std::move(Bytes().I32(version).Text(name).I32(kind).Bool(true).I32(-7).F32(0.25f).Text("text"));
}

// The variable is given a curve first, so the null checks prove that reading clears old curves and
// not merely that none were stored. The version ends as 1 although the record says 0, because an
// old record is brought to the current form as it is read.
TEST(Variable, AVersionZeroRecordHasNoCurves) {
    const Bytes bytes = VariableHead(0, "plain", KYREL_VARIABLE_FLOAT);
    CMeta variable;
    variable.emitter_diagram = RangeCurve(1.0f, 2.0f);
    const auto end = item_bytes::Read(bytes.bytes(), variable);
    EXPECT_EQ(end.position, bytes.size());
    EXPECT_EQ(variable.version, 1);
    EXPECT_EQ(variable.name, "plain");
    EXPECT_EQ(variable.kind, KYREL_VARIABLE_FLOAT);
    EXPECT_TRUE(variable.bool_value);
    EXPECT_EQ(variable.int_value, -7);
    EXPECT_EQ(variable.float_value, 0.25f);
    EXPECT_EQ(variable.string_value, "text");
    EXPECT_EQ(variable.emitter_diagram, nullptr) << "reading starts with no curves";
    EXPECT_EQ(variable.particle_diagram, nullptr);
    EXPECT_EQ(variable.life_diagram, nullptr);
}

// Behind the head come three slots in the order emitter, particle, life. Each is a flag, followed
// by a curve and an integer setting when the flag is true; a false flag stands alone.
TEST(Variable, EachStoredCurveTakesItsOwnPlace) {
    auto range = RangeCurve(20.0f, 40.0f);
    CParamLib life;
    life.AddPoint(0.0f, 50.0f, -1);
    const Bytes only_particle = std::move(VariableHead(1, "d", KYREL_VARIABLE_DIAGRAM)
                                              .Bool(false)
                                              .Bool(true)
                                              .Append(CurveRecord(*range))
                                              .I32(8)
                                              .Bool(false));
    CMeta variable;
    auto end = item_bytes::Read(only_particle.bytes(), variable);
    EXPECT_EQ(end.position, only_particle.size());
    EXPECT_EQ(variable.emitter_diagram, nullptr);
    ASSERT_NE(variable.particle_diagram, nullptr);
    EXPECT_EQ(variable.particle_diagram->max, 10.0f);
    EXPECT_EQ(variable.life_diagram, nullptr);
    // The 8 lands in the particle slot, and the slots without a curve keep a setting of 0.
    EXPECT_EQ(variable.settings, (std::array<int, 3>{0, 8, 0}));

    const Bytes all = std::move(VariableHead(1, "d", KYREL_VARIABLE_DIAGRAM)
                                    .Bool(true)
                                    .Append(CurveRecord(*range))
                                    .I32(1)
                                    .Bool(true)
                                    .Append(CurveRecord(*range))
                                    .I32(2)
                                    .Bool(true)
                                    .Append(CurveRecord(life))
                                    .I32(3));
    // Reads over the variable filled above, so the settings {0, 8, 0} have to give way to the new
    // ones and the two missing curves have to appear.
    end = item_bytes::Read(all.bytes(), variable);
    EXPECT_EQ(end.position, all.size());
    ASSERT_NE(variable.emitter_diagram, nullptr);
    ASSERT_NE(variable.life_diagram, nullptr);
    EXPECT_EQ(variable.life_diagram->GetPointCount(), 1);
    EXPECT_EQ(variable.settings, (std::array<int, 3>{1, 2, 3}));

    // What is written reads back equal.
    const auto written = item_bytes::Write(variable);
    CMeta again;
    EXPECT_EQ(item_bytes::Read(written, again).position, written.size());
    EXPECT_EQ(again, variable);
}

TEST(Variable, ToApiGivesTheValueOfItsKindRightAfterTheKind) {
    CMeta variable;
    variable.name = "v";
    variable.bool_value = true;
    variable.int_value = -3;
    variable.float_value = 1.25f;
    variable.string_value = "hello";
    // The value bytes follow the kind with no padding, so they need not be aligned for a pointer.
    // That is why the checks below copy them out with memcpy instead of casting.
    EXPECT_EQ(offsetof(KYREL_VARIABLE, value), offsetof(KYREL_VARIABLE, kind) + sizeof(int));

    // One output struct serves all the kinds in turn, so each call has to overwrite what the
    // previous kind left in the value bytes.
    KYREL_VARIABLE out{};
    variable.kind = KYREL_VARIABLE_BOOL;
    variable.ToAPI(&out, 0.0f);
    EXPECT_STREQ(out.name, "v");
    EXPECT_EQ(out.kind, KYREL_VARIABLE_BOOL);
    EXPECT_EQ(out.value[0], 1);

    variable.kind = KYREL_VARIABLE_INT;
    variable.ToAPI(&out, 0.0f);
    int as_int = 0;
    std::memcpy(&as_int, out.value, sizeof(int));
    EXPECT_EQ(as_int, -3);

    variable.kind = KYREL_VARIABLE_FLOAT;
    variable.ToAPI(&out, 0.0f);
    float as_float = 0.0f;
    std::memcpy(&as_float, out.value, sizeof(float));
    EXPECT_EQ(as_float, 1.25f);

    variable.kind = KYREL_VARIABLE_STRING;
    variable.ToAPI(&out, 0.0f);
    const char* text = nullptr;
    // For a string the value bytes hold a pointer to the characters, not the characters
    // themselves.
    std::memcpy(&text, out.value, sizeof(text));
    EXPECT_STREQ(text, "hello");

    variable.kind = KYREL_VARIABLE_DIAGRAM;
    SetRndIndex(1234);
    variable.ToAPI(&out, 50.0f);
    std::memcpy(&as_float, out.value, sizeof(float));
    EXPECT_EQ(as_float, 0.0f) << "no emitter diagram";
    EXPECT_EQ(GetRndIndex(), 1234u) << "and no draw";
}

TEST(Variable, ADiagramDrawsOnceBetweenItsTwoLinesAtEachCall) {
    CMeta variable;
    variable.kind = KYREL_VARIABLE_DIAGRAM;
    variable.emitter_diagram = RangeCurve(80.0f, 50.0f);  // 8 and 5, in the wrong order
    for (int call = 0; call < 2; ++call) {
        // The expected value is drawn first from a known index, then the index is rewound so that
        // ToAPI starts from the same state. The second pass uses 778 and so shows that the value
        // is drawn afresh, not kept from the first call.
        SetRndIndex(777u + static_cast<unsigned>(call));
        // The curve yields 8 and 5, but the draw is expected from 5 to 8: the two ends are put in
        // ascending order before drawing.
        const float expected = GetRndFloat(5.0f, 8.0f);
        const unsigned after_one_draw = GetRndIndex();
        SetRndIndex(777u + static_cast<unsigned>(call));
        KYREL_VARIABLE out{};
        variable.ToAPI(&out, 30.0f);
        float value = 0.0f;
        std::memcpy(&value, out.value, sizeof(float));
        EXPECT_EQ(value, expected);
        EXPECT_GE(value, 5.0f);
        EXPECT_LE(value, 8.0f);
        // An equal index means ToAPI drew exactly as often as the single GetRndFloat above. A
        // further draw would shift every later random value.
        EXPECT_EQ(GetRndIndex(), after_one_draw);
    }
}

TEST(Variable, CopiesAreDeepAndCompareByTheirValuesAndCurves) {
    CMeta source;
    source.name = "s";
    source.emitter_diagram = RangeCurve(10.0f, 20.0f);
    source.settings = {4, 5, 6};
    CMeta copy = source;
    ASSERT_NE(copy.emitter_diagram, nullptr);
    EXPECT_NE(copy.emitter_diagram.get(), source.emitter_diagram.get());
    EXPECT_EQ(copy, source);

    copy.settings[0] = 7;
    EXPECT_NE(copy, source) << "the emitter diagram's setting";
    // Puts the first setting back, so that the next comparison differs in settings[2] alone. A
    // setting counts only while its curve exists.
    copy.settings[0] = 4;
    copy.settings[2] = 7;
    EXPECT_EQ(copy, source) << "the setting of the absent life diagram";
    // Changes the copy's curve alone; the source staying different also shows that the two share
    // no curve.
    copy.emitter_diagram->AddPointInterval(50.0f, 1.0f, -1);
    EXPECT_NE(copy, source) << "the interval line counts";
    copy.emitter_diagram.reset();
    EXPECT_NE(copy, source);
}

// The first call that finds a life diagram builds the table, and later calls leave it alone, even
// with another particle source. ResetDiagramCompilation is what drops it.
TEST(Variable, TheLifeTableIsBuiltOnce) {
    CMeta variable;
    LifeTableSource particles;
    variable.CreateParticlesDiagramCompilation(&particles);
    EXPECT_EQ(variable.GetLifeTable(), nullptr) << "no life diagram, no table";

    variable.life_diagram = std::make_unique<CParamLib>();
    variable.life_diagram->AddPoint(0.0f, 250.0f, -1);
    variable.CreateParticlesDiagramCompilation(&particles);
    const CCompilatorArray* table = variable.GetLifeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetParticles(), &particles);
    // The stored 250 is a percentage, so the table gives 250 / 100 = 2.5.
    EXPECT_EQ(table->GetYFromArray(0), 2.5f);
    LifeTableSource other;
    variable.CreateParticlesDiagramCompilation(&other);
    EXPECT_EQ(variable.GetLifeTable(), table);
    EXPECT_EQ(table->GetParticles(), &particles);
    variable.ResetDiagramCompilation();
    EXPECT_EQ(variable.GetLifeTable(), nullptr);
}

TEST(VariableList, ReadsBothVersionsAndRefusesImpossibleCounts) {
    // The version 0 list goes straight from its version to the count and stores no current index,
    // which is then read as -1.
    const Bytes version0 = std::move(Bytes().I32(0).I32(1).Append(VariableHead(0, "a", 1)));
    CMetaList list;
    auto end = item_bytes::Read(version0.bytes(), list);
    EXPECT_EQ(end.position, version0.size());
    EXPECT_EQ(list.current, -1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.variables[0].name, "a");

    // Version 1 puts the current index, here 1, before the count of 2. The variables carry
    // versions of their own, so an old record may sit beside a new one.
    const Bytes version1 = std::move(Bytes()
                                         .I32(1)
                                         .I32(1)
                                         .I32(2)
                                         .Append(VariableHead(0, "a", 1))
                                         .Append(VariableHead(1, "b", 2))
                                         .Bool(false)
                                         .Bool(false)
                                         .Bool(false));
    end = item_bytes::Read(version1.bytes(), list);
    EXPECT_EQ(end.position, version1.size());
    EXPECT_EQ(list.current, 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.variables[1].name, "b");
    // Writing upgrades the first variable to version 1, which adds three false curve flags of one
    // byte each.
    EXPECT_EQ(item_bytes::Write(list).size(), version1.size() + 3) << "written again, the first has its curve flags";

    // Neither count can be right for the single variable that follows. The list still holds two
    // variables when the first bad record is read, so a count of 0 shows that they are dropped as
    // well.
    for (int count : {-1, 1000000}) {
        SCOPED_TRACE(count);
        const Bytes bad = std::move(Bytes().I32(1).I32(0).I32(count).Append(VariableHead(0, "x", 1)));
        end = item_bytes::Read(bad.bytes(), list);
        EXPECT_TRUE(end.damaged);
        EXPECT_EQ(list.GetCount(), 0);
    }
}

TEST(VariableList, EditsKeepTheOrder) {
    CMetaList list;
    list.Add()->name = "a";
    list.Add()->name = "b";
    list.Add()->name = "c";
    list.Exchange(0, 2);
    EXPECT_EQ(list.variables[0].name, "c");
    EXPECT_EQ(list.variables[2].name, "a");
    // With three variables index 3 is one past the end, so nothing moves. Delete(1) then takes "b"
    // out of c, b, a, and Delete(5) is ignored in the same way, leaving c, a.
    list.Exchange(0, 3);
    list.Delete(1);
    list.Delete(5);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.variables[1].name, "a");
    CMetaList copy = list;
    EXPECT_EQ(copy, list);
    // The current index is part of equality, not just the variables.
    copy.current = 0;
    EXPECT_NE(copy, list);
}

}  // namespace
}  // namespace Quenvaro
