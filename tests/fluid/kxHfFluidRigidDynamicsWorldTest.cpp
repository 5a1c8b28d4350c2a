// The fluid world: fluids stepped after the bodies in every sub-step, the
// fluid list, the fluid-body pair that exchanges nothing, and the debug views.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "foundation/kxQuickprof.h"
#include "foundation/kxRecordingDebugDraw.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"

namespace
{
const float kStep = 1.0f / 60.0f;

struct FluidWorld
{
	kxHfFluidRigidCollisionConfiguration config;
	kxCollisionDispatcher dispatcher;
	kxDbvtBroadphase broadphase;
	kxSequentialImpulseConstraintSolver solver;
	kxHfFluidRigidDynamicsWorld world;

	FluidWorld() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {}
};

// A fluid of n x n cells of width 1 with uniform depth, prepared.
struct Pool
{
	kxHfFluid fluid;

	Pool(int nodes, float depth, const kxVector3& origin = kxVector3(0, 0, 0)) : fluid(1.0f, nodes, nodes)
	{
		fluid.getWorldTransform().setOrigin(origin);
		for (int k = 0; k < nodes * nodes; k++)
			fluid.setFluidHeight(k, depth);
		fluid.prep();
	}
};

// A buoyant box body of mass 1, voxelised with the scenes' settings.
struct BuoyantBox
{
	kxBoxShape box;
	kxHfFluidBuoyantConvexShape shape;
	kxRigidBody body;

	explicit BuoyantBox(const kxVector3& origin)
		: box(kxVector3(0.5f, 0.5f, 0.5f)), shape(&box), body(constructionInfo(&shape, origin))
	{
	}

	static kxRigidBodyConstructionInfo constructionInfo(kxHfFluidBuoyantConvexShape* shape, const kxVector3& origin)
	{
		shape->generateShape(0.25f, 0.05f);
		kxVector3 inertia;
		shape->calculateLocalInertia(1.0f, inertia);
		kxRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(origin);
		return info;
	}
};

// Records the calls the fluid views make before they reduce to lines.
class ViewRecorder : public kxRecordingDebugDraw
{
public:
	struct Triangle
	{
		kxVector3 v[3];
		kxVector3 color;
		float alpha;
	};
	struct TwoColourLine
	{
		kxVector3 from, to, fromColor, toColor;
	};
	struct Sphere
	{
		kxVector3 centre;
		float radius;
		kxVector3 color;
	};

	using kxRecordingDebugDraw::drawLine;
	using kxRecordingDebugDraw::drawSphere;
	using kxRecordingDebugDraw::drawTriangle;

	void drawTriangle(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2, const kxVector3& color,
					  float alpha) override
	{
		m_triangles.push_back(Triangle{{v0, v1, v2}, color, alpha});
	}
	void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& fromColor,
				  const kxVector3& toColor) override
	{
		m_twoColourLines.push_back(TwoColourLine{from, to, fromColor, toColor});
	}
	void drawSphere(const kxVector3& p, float radius, const kxVector3& color) override
	{
		m_spheres.push_back(Sphere{p, radius, color});
	}

	void clearAll()
	{
		clear();
		m_triangles.clear();
		m_twoColourLines.clear();
		m_spheres.clear();
	}

	int linesOfColor(const kxVector3& color) const
	{
		int n = 0;
		for (int i = 0; i < lineCount(); i++)
			n += (lines()[i].color - color).length2() == 0.0f ? 1 : 0;
		return n;
	}

	kxAlignedObjectArray<Triangle> m_triangles;
	kxAlignedObjectArray<TwoColourLine> m_twoColourLines;
	kxAlignedObjectArray<Sphere> m_spheres;
};

void expectVec(const kxVector3& v, float x, float y, float z)
{
	EXPECT_NEAR(v.x(), x, 1e-5f);
	EXPECT_NEAR(v.y(), y, 1e-5f);
	EXPECT_NEAR(v.z(), z, 1e-5f);
}

CProfileNode* findProfileNode(CProfileNode* node, const char* name)
{
	for (; node; node = node->Get_Sibling())
	{
		if (std::strcmp(node->Get_Name(), name) == 0)
			return node;
		if (CProfileNode* found = findProfileNode(node->Get_Child(), name))
			return found;
	}
	return nullptr;
}

void printTick(kxDynamicsWorld*, kxScalar) { std::printf("tick\n"); }
}  // namespace

TEST(kxHfFluidRigidDynamicsWorld, FluidsStepInInsertionOrderAfterTheBodiesInEverySubStep)
{
	// Volumes 16 * 0.25 = 4 and 25 * 1 = 25 tell the two reports apart.
	Pool first(4, 0.25f);
	Pool second(5, 1.0f);
	FluidWorld w;
	w.world.addHfFluid(&first.fluid);
	w.world.addHfFluid(&second.fluid);
	// The tick callback ends the rigid-body part of each sub-step.
	w.world.setInternalTickCallback(printTick);

	// Each delta is taken against the report before it, whichever fluid made it.
	const float before = kxHfFluid::total_volume;
	testing::internal::CaptureStdout();
	EXPECT_EQ(w.world.stepSimulation(2 * kStep, 5, kStep), 2);
	const std::string out = testing::internal::GetCapturedStdout();

	char expected[512];
	std::snprintf(expected, sizeof(expected),
				  "tick\nvolume = %f volume delta = %f\nvolume = %f volume delta = %f\n"
				  "tick\nvolume = %f volume delta = %f\nvolume = %f volume delta = %f\n",
				  4.0, double(4.0f - before), 25.0, 21.0, 4.0, -21.0, 25.0, 21.0);
	EXPECT_EQ(out, expected);

	// Both fluid stages ran once per sub-step, in their own profile scopes.
	CProfileNode* update = findProfileNode(CProfileManager::Get_Root(), "updateFluids");
	CProfileNode* solve = findProfileNode(CProfileManager::Get_Root(), "solve Fluid Contacts");
	ASSERT_NE(update, nullptr);
	ASSERT_NE(solve, nullptr);
	EXPECT_EQ(update->Get_Total_Calls(), 2);
	EXPECT_EQ(solve->Get_Total_Calls(), 2);
}

TEST(kxHfFluidRigidDynamicsWorld, RemovingAFluidMovesTheLastIntoItsPlace)
{
	Pool a(4, 1.0f), b(4, 1.0f), c(4, 1.0f);
	FluidWorld w;
	w.world.addHfFluid(&a.fluid);
	w.world.addHfFluid(&b.fluid);
	w.world.addHfFluid(&c.fluid);
	ASSERT_EQ(w.world.getNumCollisionObjects(), 3);
	EXPECT_NE(a.fluid.getBroadphaseHandle(), nullptr);

	w.world.removeHfFluid(&a.fluid);
	ASSERT_EQ(w.world.getHfFluids().size(), 2);
	EXPECT_EQ(w.world.getHfFluids()[0], &c.fluid);
	EXPECT_EQ(w.world.getHfFluids()[1], &b.fluid);
	EXPECT_EQ(w.world.getNumCollisionObjects(), 2);
	EXPECT_EQ(a.fluid.getBroadphaseHandle(), nullptr);

	// A fluid added only as a collision object still leaves the world.
	w.world.addCollisionObject(&a.fluid);
	w.world.removeHfFluid(&a.fluid);
	EXPECT_EQ(w.world.getHfFluids().size(), 2);
	EXPECT_EQ(w.world.getNumCollisionObjects(), 2);
}

TEST(kxHfFluidRigidDynamicsWorld, FluidAndBuoyantBodyExchangeNothing)
{
	// The same buoyant body falls through a pool in one world and through
	// empty space in the other: it moves identically, and the pair's
	// manifold stays empty.
	Pool pool(10, 2.0f);
	BuoyantBox inWater(kxVector3(5.2f, 1.5f, 4.7f));
	BuoyantBox inAir(kxVector3(5.2f, 1.5f, 4.7f));
	FluidWorld wet, dry;
	inWater.body.setAngularVelocity(kxVector3(0.3f, 1.0f, -0.2f));
	inAir.body.setAngularVelocity(kxVector3(0.3f, 1.0f, -0.2f));
	wet.world.addHfFluid(&pool.fluid);
	wet.world.addRigidBody(&inWater.body);
	dry.world.addRigidBody(&inAir.body);

	testing::internal::CaptureStdout();
	for (int step = 0; step < 20; step++)
	{
		wet.world.stepSimulation(kStep, 0, kStep);
		dry.world.stepSimulation(kStep, 0, kStep);
		ASSERT_EQ(wet.dispatcher.getNumManifolds(), 1);
		EXPECT_EQ(wet.dispatcher.getManifoldByIndexInternal(0)->getNumContacts(), 0);
	}
	testing::internal::GetCapturedStdout();

	const kxTransform& a = inWater.body.getWorldTransform();
	const kxTransform& b = inAir.body.getWorldTransform();
	EXPECT_EQ((a.getOrigin() - b.getOrigin()).length2(), 0.0f);
	for (int r = 0; r < 3; r++)
		EXPECT_EQ((a.getBasis()[r] - b.getBasis()[r]).length2(), 0.0f);
	EXPECT_EQ((inWater.body.getLinearVelocity() - inAir.body.getLinearVelocity()).length2(), 0.0f);
	EXPECT_LT(inWater.body.getLinearVelocity().y(), -3.0f);
}

TEST(kxHfFluidRigidDynamicsWorld, FluidViewsByDrawMode)
{
	// 4 x 5 nodes, shifted; interior cells (1..2) x (1..3).
	kxHfFluid fluid(0.5f, 4, 5);
	fluid.getWorldTransform().setOrigin(kxVector3(10, 1, -2));
	for (int k = 0; k < 20; k++)
		fluid.getGroundArray()[k] = 0.1f * float(k);
	for (int k = 0; k < 20; k++)
		fluid.setFluidHeight(k, 1.0f);
	fluid.prep();
	// One wet interior cell with a velocity.
	const int moving = fluid.arrayIndex(2, 3);
	fluid.getVelocityUArray()[moving] = 3.0f;
	fluid.getVelocityVArray()[moving] = -4.0f;
	ViewRecorder drawer;
	FluidWorld w;
	w.world.addHfFluid(&fluid);
	w.world.setDebugDrawer(&drawer);

	// Mode 0: ground only, two triangles per cell between interior nodes.
	w.world.debugDrawWorld();
	ASSERT_EQ(drawer.m_triangles.size(), 2 * 2 * 3);
	EXPECT_EQ(drawer.m_twoColourLines.size(), 0);
	const ViewRecorder::Triangle& t0 = drawer.m_triangles[0];
	expectVec(t0.v[0], 10 + 0.5f, 1 + 0.1f * 5, -2 + 0.5f);  // G(1, 1)
	expectVec(t0.v[1], 10 + 1.0f, 1 + 0.1f * 6, -2 + 0.5f);  // G(2, 1)
	expectVec(t0.v[2], 10 + 0.5f, 1 + 0.1f * 9, -2 + 1.0f);  // G(1, 2)
	const ViewRecorder::Triangle& t1 = drawer.m_triangles[1];
	expectVec(t1.v[0], 10 + 1.0f, 1 + 0.1f * 6, -2 + 0.5f);   // G(2, 1)
	expectVec(t1.v[1], 10 + 1.0f, 1 + 0.1f * 10, -2 + 1.0f);  // G(2, 2)
	expectVec(t1.v[2], 10 + 0.5f, 1 + 0.1f * 9, -2 + 1.0f);   // G(1, 2)
	for (int i = 0; i < drawer.m_triangles.size(); i++)
	{
		expectVec(drawer.m_triangles[i].color, 0.13f, 0.13f, 0.0f);
		EXPECT_EQ(drawer.m_triangles[i].alpha, 1.0f);
	}

	// Mode 1: ground and one unit velocity line, red at the surface + 0.1.
	drawer.clearAll();
	w.world.m_drawMode = 1;
	w.world.debugDrawWorld();
	EXPECT_EQ(drawer.m_triangles.size(), 12);
	ASSERT_EQ(drawer.m_twoColourLines.size(), 1);
	const ViewRecorder::TwoColourLine& line = drawer.m_twoColourLines[0];
	const float surface = fluid.getHeightArray()[moving];
	expectVec(line.from, 10 + 1.0f, 1 + surface + 0.1f, -2 + 1.5f);
	expectVec(line.to - line.from, 0.6f, 0.0f, -0.8f);
	expectVec(line.fromColor, 1, 0, 0);
	expectVec(line.toColor, 0, 1, 0);

	// Any other mode: no fluid view at all.
	drawer.clearAll();
	w.world.m_drawMode = 2;
	w.world.debugDrawWorld();
	EXPECT_EQ(drawer.m_triangles.size(), 0);
	EXPECT_EQ(drawer.m_twoColourLines.size(), 0);
	EXPECT_EQ(drawer.lineCount(), 0);
}

TEST(kxHfFluidRigidDynamicsWorld, BuoyantBodyViews)
{
	BuoyantBox floater(kxVector3(1, 2, 3));
	ViewRecorder drawer;
	FluidWorld w;
	w.world.addRigidBody(&floater.body);
	w.world.setDebugDrawer(&drawer);
	// A fluid view that draws nothing: the bodies are still drawn.
	w.world.m_drawMode = 2;

	// Body mode 0: the wrapped box, coloured by activation state with the
	// 0..255 components passed through unscaled.
	struct Case
	{
		int state;
		kxVector3 color;
	};
	const Case cases[] = {{ACTIVE, kxVector3(255, 255, 255)},
						  {ISLAND_SLEEPING, kxVector3(0, 255, 0)},
						  {WANTS_DEACTIVATION, kxVector3(0, 255, 255)},
						  {DISABLE_SIMULATION, kxVector3(255, 255, 0)},
						  {DISABLE_DEACTIVATION, kxVector3(255, 0, 0)}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.state);
		drawer.clearAll();
		floater.body.forceActivationState(c.state);
		w.world.debugDrawWorld();
		EXPECT_EQ(drawer.linesOfColor(c.color), 12);  // the box's edges
		EXPECT_EQ(drawer.m_spheres.size(), 0);
	}

	// Body mode 1: one red sphere of the voxel radius per voxel, in world space.
	drawer.clearAll();
	floater.body.forceActivationState(ISLAND_SLEEPING);
	w.world.m_bodyDrawMode = 1;
	w.world.debugDrawWorld();
	EXPECT_EQ(drawer.linesOfColor(kxVector3(0, 255, 0)), 0);
	ASSERT_EQ(drawer.m_spheres.size(), floater.shape.getNumVoxels());
	ASSERT_EQ(floater.shape.getNumVoxels(), 8);
	for (int i = 0; i < drawer.m_spheres.size(); i++)
	{
		const kxVector3 expected = floater.shape.getVoxelPositionsArray()[i] + kxVector3(1, 2, 3);
		expectVec(drawer.m_spheres[i].centre, expected.x(), expected.y(), expected.z());
		EXPECT_EQ(drawer.m_spheres[i].radius, 0.25f);
		expectVec(drawer.m_spheres[i].color, 1, 0, 0);
	}
}
