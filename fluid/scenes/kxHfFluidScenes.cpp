#include "fluid/scenes/kxHfFluidScenes.h"

#include <cstdlib>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneContext.h"
#include "foundation/kxMinMax.h"
#include "foundation/kxTransform.h"

unsigned int current_demo = 0;
int current_draw_mode = 0;
int current_body_draw_mode = 0;

const kxHfFluidSceneFunction demo_init_functions[kHfFluidNumScenes] = {
	Init_Floatyness, Init_Bowl,  Init_FillPool,  Init_Drops,  Init_Wave,    Init_RandomDrops,
	Init_Fill,       Init_Fill2, Init_BlockWave, Init_Ground, Init_Ground2, Init_MovingPour};

const kxHfFluidSceneFunction demo_run_functions[kHfFluidNumScenes] = {
	nullptr,  nullptr,   Run_FillPool, nullptr, nullptr, Run_RandomDrops,
	Run_Fill, Run_Fill2, nullptr,      nullptr, nullptr, Run_MovingPour};

const kxScalar g_azi_array[kHfFluidNumScenes] = {0, 55, 245, 270, 55, 55, 180, 205, 255, 305, 305, 0};
const kxScalar g_ele_array[kHfFluidNumScenes] = {10, 45, 35, 35, 10, 10, 35, 45, 35, 20, 20, 0};
const kxScalar g_cameraDistance_array[kHfFluidNumScenes] = {20, 29, 43, 26, 77, 77, 77, 32, 62, 70, 70, 0};

namespace
{
// Voxels of every buoyant shape: sphere radius and the gap between spheres.
const kxScalar kVoxelRadius = kxScalar(0.25);
const kxScalar kVoxelGap = kxScalar(0.05);

// Mass of every scene body.
const kxScalar kBodyMass = kxScalar(1);

// Depth of one drop at its centre cell; each of the four neighbours gets half.
const kxScalar kDropDepth = kxScalar(4.5);
const kxScalar kDropNeighbourDepth = kxScalar(2.25);

// Timers of the pouring scripts (seconds between pours). A pour happens on
// the first frame that finds more than the period accumulated, and that
// frame only resets the timer, so pours come every period / step + 2 frames.
const kxScalar kFillPeriod = kxScalar(0.25);
const kxScalar kRandomDropPeriod = kxScalar(0.5);

// FillPool's chute: the columns through which its raised basin drains into
// the pool, and the depth its script holds at the top of them.
const int kChuteFirstColumn = 26;
const int kChuteLastColumn = 29;
const kxScalar kChuteDepth = kxScalar(3);

kxTransform translation(kxScalar x, kxScalar y, kxScalar z)
{
	kxTransform t;
	t.setIdentity();
	t.setOrigin(kxVector3(x, y, z));
	return t;
}

kxRigidBody* addBody(kxHfFluidSceneContext* context, kxCollisionShape* shape, kxScalar x, kxScalar y, kxScalar z)
{
	return context->localCreateRigidBody(kBodyMass, translation(x, y, z), shape);
}

// A buoyant shape around convexShape; both go into the shape list.
kxHfFluidBuoyantConvexShape* addBuoyantShape(kxHfFluidSceneContext* context, kxConvexShape* convexShape)
{
	kxHfFluidBuoyantConvexShape* buoyant = kxCreateBuoyantShape(convexShape);
	context->getCollisionShapes().push_back(convexShape);
	context->getCollisionShapes().push_back(buoyant);
	return buoyant;
}

kxHfFluid* addFluid(kxHfFluidSceneContext* context, kxScalar cellWidth, int widthNodes, int lengthNodes, kxScalar x,
					kxScalar y, kxScalar z)
{
	kxHfFluid* fluid = new kxHfFluid(cellWidth, widthNodes, lengthNodes);
	fluid->setWorldTransform(translation(x, y, z));
	context->getHfFluidDynamicsWorld()->addHfFluid(fluid);
	return fluid;
}

void setDepthEverywhere(kxHfFluid* fluid, kxScalar depth)
{
	const int n = fluid->getWidthNodes() * fluid->getLengthNodes();
	for (int k = 0; k < n; k++)
		fluid->setFluidHeight(k, depth);
}

// Depth over the block of columns w/8 ... w/4 - 1 and rows l/8 ... l/4 - 1.
void setDepthInBlock(kxHfFluid* fluid, kxScalar depth)
{
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	for (int j = l / 8; j < l / 4; j++)
		for (int i = w / 8; i < w / 4; i++)
			fluid->setFluidHeight(i, j, depth);
}

// The eight bodies of a small heap: y = 12, 14 outermost, then x = -11, -9,
// then z = -11, -9.
void addHeapOfEight(kxHfFluidSceneContext* context, kxCollisionShape* shape)
{
	static const kxScalar ys[] = {12, 14};
	static const kxScalar xzs[] = {-11, -9};
	for (kxScalar y : ys)
		for (kxScalar x : xzs)
			for (kxScalar z : xzs)
				addBody(context, shape, x, y, z);
}

kxHfFluid* sceneFluid(kxHfFluidSceneContext* context)
{
	kxAlignedObjectArray<kxHfFluid*>& fluids = context->getHfFluidDynamicsWorld()->getHfFluids();
	return fluids.size() > 0 ? fluids[0] : nullptr;
}

// Advances a pour timer by one frame; true on the frame that pours.
bool pourTimerExpired(kxScalar& dtSinceLastDrop, kxScalar period)
{
	if (dtSinceLastDrop <= period)
	{
		dtSinceLastDrop += kHfFluidFrameTimeStep;
		return false;
	}
	dtSinceLastDrop = kxScalar(0);
	return true;
}

// Moves a coordinate of the pour head one frame along its velocity; at low
// or high it stops there and turns back.
void advanceBouncing(kxScalar& position, kxScalar& velocity, kxScalar low, kxScalar high)
{
	position += velocity * kHfFluidFrameTimeStep;
	if (position <= low)
	{
		velocity = -velocity;
		position = low;
	}
	else if (position >= high)
	{
		velocity = -velocity;
		position = high;
	}
}

// Makes cell k wet with its surface at ground + depth.
void settleCell(kxHfFluid* fluid, int k)
{
	fluid->getHeightArray()[k] = fluid->getGroundArray()[k] + fluid->getEtaArray()[k];
	fluid->getFlagsArray()[k] = 1;
}

// A drop of depth kDropDepth at cell c, half as deep at its four neighbours.
void dropAt(kxHfFluid* fluid, int c)
{
	const int w = fluid->getWidthNodes();
	const int cells[] = {c, c - 1, c + 1, c - w, c + w};
	kxScalar* eta = fluid->getEtaArray();
	eta[c] += kDropDepth;
	for (int n = 1; n < 5; n++)
		eta[cells[n]] += kDropNeighbourDepth;
	for (int k : cells)
		settleCell(fluid, k);
}
}  // namespace

kxHfFluidBuoyantConvexShape* kxCreateBuoyantShape(kxConvexShape* convexShape)
{
	kxHfFluidBuoyantConvexShape* buoyant = new kxHfFluidBuoyantConvexShape(convexShape);
	buoyant->generateShape(kVoxelRadius, kVoxelGap);
	return buoyant;
}

void Init_Floatyness(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(0.25), 100, 100, -10, -5, -10);
	fluid->setHorizontalVelocityScale(kxScalar(0));
	fluid->setVolumeDisplacementScale(kxScalar(0));
	setDepthEverywhere(fluid, kxScalar(5));
	fluid->prep();

	// Two rows of spheres, each a little floatier than its left neighbour.
	struct Row
	{
		kxScalar floatyness, y, z;
	};
	static const Row rows[] = {{1, kxScalar(7.5), -5}, {2, -4, 5}};
	for (const Row& row : rows)
		for (int k = 0; k < 5; k++)
		{
			kxHfFluidBuoyantConvexShape* sphere = addBuoyantShape(context, new kxSphereShape(kxScalar(1)));
			sphere->setFloatyness(row.floatyness + kxScalar(0.25) * kxScalar(k));
			addBody(context, sphere, kxScalar(3 * k - 5), row.y, row.z);
		}
}

void Init_Bowl(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 50, 50, -10, -5, -10);
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	// Fluid level, lowest ground and wall steepness of the bowl.
	const kxScalar brim = kxScalar(14);
	const kxScalar floor = kxScalar(5);
	const kxScalar steepness = kxScalar(200);
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
		{
			// A square bowl: parabolic walls along x and z, the higher one wins.
			const kxScalar ax = kxScalar(i - w / 2) / kxScalar(2 * w);
			const kxScalar az = kxScalar(j - l / 2) / kxScalar(2 * l);
			const kxScalar ground = kxMax(ax * ax * steepness + floor, az * az * steepness + floor);
			const int k = fluid->arrayIndex(i, j);
			fluid->getGroundArray()[k] = ground;
			fluid->setFluidHeight(k, ground <= brim ? brim - ground : kxScalar(0));
		}
	fluid->prep();

	addBody(context, addBuoyantShape(context, new kxBoxShape(kxVector3(1, 1, 1))), 5, 5, 3);
}

void Init_FillPool(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 50, 50, -20, -5, -20);
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	// A pool (ground 1) walled at height 10, with a raised basin behind row
	// 36 that drains into the pool through a chute at ground 6.
	const int basinRow = 36;
	kxScalar* ground = fluid->getGroundArray();
	for (int j = 1; j <= l - 2; j++)
		for (int i = 1; i <= w - 2; i++)
		{
			kxScalar g;
			if (i == 1 || j == 1 || i == w - 2 || j == l - 2)
				g = 10;
			else if (j < basinRow)
				g = 1;
			else if (i >= kChuteFirstColumn && i <= kChuteLastColumn)
				g = 6;
			else
				g = 10;
			ground[fluid->arrayIndex(i, j)] = g;
		}
	fluid->prep();

	addHeapOfEight(context, addBuoyantShape(context, new kxBoxShape(kxVector3(1, 1, 1))));
}

void Init_Drops(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(0.5), 50, 50, -10, -5, -10);
	setDepthEverywhere(fluid, kxScalar(5));
	fluid->prep();

	addBody(context, addBuoyantShape(context, new kxBoxShape(kxVector3(5, kxScalar(0.5), 5))), 5, 5, 3);
}

void Init_Wave(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 75, 50, -50, -5, -50);
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	setDepthEverywhere(fluid, kxScalar(10));
	// A shallow trough across the middle: three rows of depth 2.
	for (int j = l / 2 - 1; j <= l / 2 + 1; j++)
		for (int i = 1; i <= w - 2; i++)
			fluid->setFluidHeight(i, j, kxScalar(2));
	fluid->prep();
}

void Init_RandomDrops(kxHfFluidSceneContext* context) { addFluid(context, kxScalar(1), 75, 50, -50, -5, -50)->prep(); }

void Init_Fill(kxHfFluidSceneContext* context) { addFluid(context, kxScalar(1), 75, 50, -50, -5, -50)->prep(); }

void Init_Fill2(kxHfFluidSceneContext* context) { addFluid(context, kxScalar(1), 100, 100, -50, -5, -50)->prep(); }

void Init_BlockWave(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 75, 50, -50, -5, -50);
	setDepthEverywhere(fluid, kxScalar(12));
	setDepthInBlock(fluid, kxScalar(4));
	fluid->prep();

	addHeapOfEight(context, addBuoyantShape(context, new kxSphereShape(kxScalar(1))));
}

void Init_Ground(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 75, 50, -50, 5, -50);
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	setDepthEverywhere(fluid, kxScalar(4));
	// Terraces along the rows: a deep reservoir at the low rows on a shelf at
	// ground 5, a step up to 6.5 past the middle and a drop to 0 at the far end.
	for (int j = 0; j < l; j++)
	{
		kxScalar ground;
		if (j <= l / 2)
			ground = 5;
		else if (j > (l / 8) * 6)
			ground = 0;
		else
			ground = kxScalar(6.5);

		kxScalar depth;
		if (j <= l / 8)
			depth = 20;
		else if (j > l / 4)
			depth = 0;
		else
			depth = 8;

		for (int i = 0; i < w; i++)
		{
			const int k = fluid->arrayIndex(i, j);
			fluid->getGroundArray()[k] = ground;
			fluid->setFluidHeight(k, depth);
		}
	}
	fluid->prep();
}

void Init_Ground2(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 75, 50, -50, 5, -50);
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	// A slope rising along the rows from -8 at row 0 towards 0.
	const kxScalar slopeHeight = kxScalar(8);
	for (int j = 0; j < l; j++)
		for (int i = 0; i < w; i++)
			fluid->getGroundArray()[fluid->arrayIndex(i, j)] = (kxScalar(j) / kxScalar(l) - kxScalar(1)) * slopeHeight;
	setDepthEverywhere(fluid, kxScalar(2));
	setDepthInBlock(fluid, kxScalar(8));
	fluid->prep();
}

void Init_MovingPour(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = addFluid(context, kxScalar(1), 75, 50, -50, -5, -50);
	const int n = fluid->getWidthNodes() * fluid->getLengthNodes();
	kxScalar* eta = fluid->getEtaArray();
	for (int k = 0; k < n; k++)
		eta[k] = kxScalar(5);
	fluid->prep();

	kxBoxShape* box = new kxBoxShape(kxVector3(1, 1, 1));
	context->getCollisionShapes().push_back(box);
	addBody(context, box, 5, 5, 3);
}

void Run_FillPool(kxHfFluidSceneContext* context)
{
	kxHfFluid* fluid = sceneFluid(context);
	if (!fluid)
		return;
	// Row l - 3: the top of the chute, just inside the wall ring.
	const int row = fluid->getLengthNodes() - 3;
	for (int i = kChuteFirstColumn; i <= kChuteLastColumn; i++)
		fluid->setFluidHeight(i, row, kChuteDepth);
}

void Run_Fill(kxHfFluidSceneContext* context)
{
	static kxScalar dtSinceLastDrop = kxScalar(0);
	kxHfFluid* fluid = sceneFluid(context);
	if (!fluid || !pourTimerExpired(dtSinceLastDrop, kFillPeriod))
		return;

	const int w = fluid->getWidthNodes();
	const int c = fluid->arrayIndex(w / 2, fluid->getLengthNodes() / 2);
	dropAt(fluid, c);

	// The splash spreads outwards: neighbours along x move along x, along z
	// along z, each away from the centre.
	const kxScalar splashSpeed = kxScalar(10);
	kxScalar* u = fluid->getVelocityUArray();
	kxScalar* v = fluid->getVelocityVArray();
	u[c] = 0;
	u[c - 1] = -splashSpeed;
	u[c + 1] = splashSpeed;
	u[c - w] = 0;
	u[c + w] = 0;
	v[c] = 0;
	v[c - 1] = 0;
	v[c + 1] = 0;
	v[c + w] = splashSpeed;
	v[c - w] = -splashSpeed;
}

void Run_Fill2(kxHfFluidSceneContext* context)
{
	static kxScalar dtSinceLastDrop = kxScalar(0);
	kxHfFluid* fluid = sceneFluid(context);
	if (!fluid || !pourTimerExpired(dtSinceLastDrop, kFillPeriod))
		return;

	const kxScalar sheetDepth = kxScalar(3);
	const kxScalar sheetSpeed = kxScalar(4);
	const int w = fluid->getWidthNodes();
	for (int i = 1; i <= w - 2; i++)
	{
		const int k = fluid->arrayIndex(i, 1);
		fluid->getEtaArray()[k] += sheetDepth;
		fluid->getVelocityUArray()[k] = sheetSpeed;
		settleCell(fluid, k);
	}
}

void Run_RandomDrops(kxHfFluidSceneContext* context)
{
	static kxScalar dtSinceLastDrop = kxScalar(0);
	kxHfFluid* fluid = sceneFluid(context);
	if (!fluid || !pourTimerExpired(dtSinceLastDrop, kRandomDropPeriod))
		return;

	// Keep the drop and its neighbours off the walls.
	const unsigned int minCell = 2;
	const unsigned int w = unsigned(fluid->getWidthNodes());
	const unsigned int l = unsigned(fluid->getLengthNodes());
	const unsigned int a = kxMax(unsigned(rand()) % (w - 2), minCell);
	const unsigned int c = kxMax(unsigned(rand()) % (l - 2), minCell);
	dropAt(fluid, fluid->arrayIndex(int(a), int(c)));
}

void Run_MovingPour(kxHfFluidSceneContext* context)
{
	// The pour head (grid units) and its velocity (grid units per second).
	static kxScalar x = kxScalar(4);
	static kxScalar z = kxScalar(4);
	static kxScalar dx = kxScalar(20);
	static kxScalar dz = kxScalar(30);
	kxHfFluid* fluid = sceneFluid(context);
	if (!fluid)
		return;

	// The head bounces off a band two cells inside the walls and adds this
	// depth under it every frame.
	const kxScalar margin = kxScalar(2);
	const kxScalar pourDepth = kxScalar(3);
	advanceBouncing(x, dx, margin, kxScalar(fluid->getWidthNodes()) - margin);
	advanceBouncing(z, dz, margin, kxScalar(fluid->getLengthNodes()) - margin);
	fluid->addFluidHeight(int(x), int(z), pourDepth);
}
