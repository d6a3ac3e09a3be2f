#pragma once

// The calls the exported-call fuzz target decodes from its input, shared with the seed writer so that seeds
// name calls rather than numbers.
//
// An input is a run of calls: one byte chooses the call (modulo the count), and the bytes after it give its
// arguments, each read by its kind:
//  - a handle: one byte; below kBadHandle it picks a live handle of the kind (modulo how many there are),
//    from kBadHandle up it picks 0, -1, INT_MAX, INT_MIN, a released handle of the kind or four raw bytes;
//  - a number: one byte; below kRawNumber it picks one of kNumberCount chosen values (finite, huge,
//    denormal and non-finite), kRawNumber and up reads four raw bytes as a float;
//  - a small int: one byte taken as it is, except kRawInt and up: -1, INT_MAX, INT_MIN, or four raw bytes;
//  - a pointer: one byte; kNullPointer passes null where the call takes a record or an array.
// A call whose bytes run out reads zeros, so every prefix of an input is an input.

#include <cstdint>

namespace Quenvaro::fuzzing {

inline constexpr uint8_t kBadHandle = 0xF0;
inline constexpr uint8_t kRawNumber = 0xF8;
inline constexpr int kNumberCount = 32;
inline constexpr uint8_t kRawInt = 0xFC;
inline constexpr uint8_t kNullPointer = 0xFF;

enum ExportCall : uint8_t {
    // Library, axes and texts.
    kCallVersion,
    kCallDestroyAll,
    kCallSetAxis,
    kCallConvertText,
    // Streams.
    kCallStreamOpenMemory,
    kCallStreamOpenFile,
    kCallStreamClose,
    kCallStreamCloseAll,
    kCallStreamQuery,
    kCallStreamSetPosition,
    kCallStreamWrite,
    kCallStreamRead,
    kCallStreamSetMode,
    // Files and folders.
    kCallOpenFileInMemory,
    kCallOpenFile,
    kCallOpenStream,
    kCallCloseFile,
    kCallCloseAllFiles,
    kCallSetCurrentFolder,
    kCallFindFirst,
    kCallFindNext,
    kCallFileQuery,
    // Emitters.
    kCallLoadEmitter,
    kCallDuplicateEmitter,
    kCallUnloadEmitter,
    kCallUnloadAllEmitters,
    kCallLeaves,
    kCallUpdate,
    kCallStop,
    kCallRestart,
    kCallSetInterrupt,
    kCallReadTiming,
    kCallSetPosition,
    kCallSetInterval,
    kCallToInterval1,
    kCallToInterval1Stream,
    kCallSaveState,
    kCallLoadState,
    kCallEvents,
    // Emitter settings.
    kCallSetSetting,
    kCallReadSettings,
    kCallLimiter,
    kCallPlaceEmitter,
    kCallMoveWithTail,
    kCallTurnEmitter,
    kCallBoundingBox,
    kCallVariables,
    kCallDiagram,
    // Keys and birth shapes.
    kCallCreateKey,
    kCallDeleteKey,
    kCallReadKeys,
    kCallSetKey,
    kCallChangeImage,
    kCallChangeModel,
    // Particle types through the lock.
    kCallLock,
    kCallUnlock,
    kCallWalk,
    kCallOrientation,
    kCallTailProperties,
    kCallPath,
    kCallTypeVariables,
    kCallAttached,
    kCallMoveParticle,
    kCallRotateParticle,
    // Particles by descriptor.
    kCallParticleData,
    kCallParticlePosition,
    kCallParticleEnd,
    kCallParticleProperty,
    kCallParticleProperties,
    // Actions.
    kCallReadActions,
    kCallCreateAction,
    kCallDestroyAction,
    // Obstacles and winds.
    kCallCreateObstacle,
    kCallObstacleData,
    kCallObstaclePosition,
    kCallCreateWind,
    kCallWindData,
    kCallDestroyPhysicObject,
    kCallDestroyAllPhysicObjects,
    kCallDuplicatePhysicObject,
    // Cameras and views.
    kCallSetCamera,
    kCallViews,
    // Drawing.
    kCallPrepare,
    kCallArrayInfo,
    kCallSetArray,
    kCallFill,
    kCallPortions,
    kCallRenderSwitches,
    kCallMaterials,
    // Atlases.
    kCallCreateAtlases,
    kCallCreateAtlasesForEmitters,
    kCallAtlasChanges,
    kCallStartingScale,
    kCallCount
};

/// Effects the target opens, by the byte that chooses one.
enum FuzzEffect : uint8_t {
    kEffectFountain,  // "fountain", "second", folder "inner" with "nested"
    kEffectScene,     // 3-D: "sparks" (children), "trail", "beam", items "wall", "breeze", "eye"
    kEffectGraphics,  // "picture", "text", "model"
    kEffectCount
};

/// Entry names LoadEmitter and SetCurrentFolder choose from, by index; the last one is null.
inline constexpr const char* kEntryNames[] = {
    "fountain", "second",  "inner", "//inner/nested", "sparks", "trail", "beam", "wall", "breeze",
    "eye",      "picture", "text",  "model",          "..",     "//",    "",     "nope", nullptr,
};
inline constexpr int kEntryNameCount = static_cast<int>(sizeof(kEntryNames) / sizeof(kEntryNames[0]));

}  // namespace Quenvaro::fuzzing
