#ifndef KX_HF_FLUID_SCENES_H
#define KX_HF_FLUID_SCENES_H

// The twelve fluid scenes: a builder per scene (Init_...) that puts one fluid
// and the scene's bodies into the context's world, and for some scenes a
// script (Run_...) that pours or drops fluid once per frame, before the step.
//
// Units: lengths in metres, fluid cells addressed by (column i, row j) in the
// fluid's grid; depths and grounds are local heights of the fluid's frame.
//
// The scene state is process-wide: the index of the current scene, the
// mirrors of the fluid world's two debug views, and the scripts' own timers
// and pour head, which survive scene changes (leaving a scene and coming
// back continues a pour where it stopped).

#include "foundation/kxScalar.h"

class kxConvexShape;
class kxHfFluidBuoyantConvexShape;
class kxHfFluidSceneContext;

typedef void (*kxHfFluidSceneFunction)(kxHfFluidSceneContext* context);

inline constexpr int kHfFluidNumScenes = 12;

// One frame of the scenes: the step every frame runs, one internal step.
inline constexpr kxScalar kHfFluidFrameTimeStep = kxScalar(1) / kxScalar(60);

// Index of the current scene, 0 ... kHfFluidNumScenes - 1.
extern unsigned int current_demo;
// Mirrors of the fluid world's m_drawMode and m_bodyDrawMode (0 or 1).
extern int current_draw_mode;
extern int current_body_draw_mode;

// Scene builders and per-frame scripts by scene index; a scene without a
// script has a null entry.
extern const kxHfFluidSceneFunction demo_init_functions[kHfFluidNumScenes];
extern const kxHfFluidSceneFunction demo_run_functions[kHfFluidNumScenes];

// Camera of each scene: azimuth and elevation in degrees, distance from the
// target. Scene 11 looks from the target itself (distance 0).
extern const kxScalar g_azi_array[kHfFluidNumScenes];
extern const kxScalar g_ele_array[kHfFluidNumScenes];
extern const kxScalar g_cameraDistance_array[kHfFluidNumScenes];

// Wraps a convex shape into a buoyant shape voxelised the way every floating
// body of the scenes is (voxel radius 0.25, gap 0.05). The wrapper does not
// own the convex shape.
kxHfFluidBuoyantConvexShape* kxCreateBuoyantShape(kxConvexShape* convexShape);

void Init_Floatyness(kxHfFluidSceneContext* context);
void Init_Bowl(kxHfFluidSceneContext* context);
void Init_FillPool(kxHfFluidSceneContext* context);
void Init_Drops(kxHfFluidSceneContext* context);
void Init_Wave(kxHfFluidSceneContext* context);
void Init_RandomDrops(kxHfFluidSceneContext* context);
void Init_Fill(kxHfFluidSceneContext* context);
void Init_Fill2(kxHfFluidSceneContext* context);
void Init_BlockWave(kxHfFluidSceneContext* context);
void Init_Ground(kxHfFluidSceneContext* context);
void Init_Ground2(kxHfFluidSceneContext* context);
void Init_MovingPour(kxHfFluidSceneContext* context);

// Scripts work on the world's first fluid and do nothing when it has none.
// Holds depth 3 in the four chute columns of row l - 3.
void Run_FillPool(kxHfFluidSceneContext* context);
// Every 17th frame: a splash at the centre cell with outward velocities.
void Run_Fill(kxHfFluidSceneContext* context);
// Every 17th frame: a sheet of fluid along row 1 flowing along +x.
void Run_Fill2(kxHfFluidSceneContext* context);
// Every 31st frame: a drop at a cell picked by rand().
void Run_RandomDrops(kxHfFluidSceneContext* context);
// Every frame: a pour head bouncing around the grid adds depth 3 under it.
void Run_MovingPour(kxHfFluidSceneContext* context);

#endif
