// What the framework's scene passes ask the shape drawer to draw: a drawer
// that records its calls instead of drawing stands in for the real one, so
// no window is needed.

#include <gtest/gtest.h>

#include <vector>

#include "DemoTestApp.h"
#include "app/GL_ShapeDrawer.h"
#include "dynamics/kxDefaultMotionState.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxQuaternion.h"

namespace
{
struct DrawCall
{
	bool shadow;
	kxTransform placement;
	const kxCollisionShape* shape;
	kxVector3 colorOrExtrusion;
	int debugMode;
	kxVector3 boundsMin, boundsMax;
};

class RecordingDrawer : public GL_ShapeDrawer
{
public:
	std::vector<DrawCall>* calls;

	explicit RecordingDrawer(std::vector<DrawCall>* c) : calls(c) {}

	void drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color, int debugMode,
					const kxVector3& boundsMin, const kxVector3& boundsMax) override
	{
		record(false, m, shape, color, debugMode, boundsMin, boundsMax);
	}
	void drawShadow(kxScalar* m, const kxVector3& extrusion, const kxCollisionShape* shape, const kxVector3& boundsMin,
					const kxVector3& boundsMax) override
	{
		record(true, m, shape, extrusion, -1, boundsMin, boundsMax);
	}

private:
	void record(bool shadow, const kxScalar* m, const kxCollisionShape* shape, const kxVector3& v, int mode,
				const kxVector3& lo, const kxVector3& hi)
	{
		kxTransform t;
		t.setFromOpenGLMatrix(m);
		calls->push_back({shadow, t, shape, v, mode, lo, hi});
	}
};

kxTransform at(const kxVector3& origin) { return kxTransform(kxQuaternion::getIdentity(), origin); }

void expectVectorNear(const kxVector3& a, const kxVector3& b, kxScalar tolerance = 1e-5f)
{
	EXPECT_NEAR(a.x(), b.x(), tolerance);
	EXPECT_NEAR(a.y(), b.y(), tolerance);
	EXPECT_NEAR(a.z(), b.z(), tolerance);
}

class RenderSceneTest : public ::testing::Test
{
protected:
	DemoTestApp app;
	std::vector<DrawCall> calls;
	kxRigidBody* bodies[4] = {};

	void SetUp() override
	{
		app.overrideGLShapeDrawer(new RecordingDrawer(&calls));
		for (int i = 0; i < 4; ++i)
			bodies[i] = app.addBox(1, kxVector3(1, 1, 1), at(kxVector3(kxScalar(3 * i), 0, 0)));
	}
};
}  // namespace

TEST_F(RenderSceneTest, ColoursFollowTheIndexAndTheActivationState)
{
	bodies[0]->forceActivationState(ACTIVE);
	bodies[1]->forceActivationState(ACTIVE);
	bodies[2]->forceActivationState(ISLAND_SLEEPING);
	bodies[3]->forceActivationState(ISLAND_SLEEPING);
	app.renderscene(0);
	ASSERT_EQ(calls.size(), 4u);
	expectVectorNear(calls[0].colorOrExtrusion, kxVector3(1.5f, 1, 0.5f));
	expectVectorNear(calls[1].colorOrExtrusion, kxVector3(1, 0, 1));
	expectVectorNear(calls[2].colorOrExtrusion, kxVector3(1, 1.5f, 0.5f));
	expectVectorNear(calls[3].colorOrExtrusion, kxVector3(0, 1, 1));

	bodies[0]->forceActivationState(DISABLE_DEACTIVATION);
	bodies[1]->forceActivationState(WANTS_DEACTIVATION);
	calls.clear();
	app.renderscene(0);
	expectVectorNear(calls[0].colorOrExtrusion, kxVector3(1, 1, 0.5f));
	expectVectorNear(calls[1].colorOrExtrusion, kxVector3(0, 0, 1));
}

TEST_F(RenderSceneTest, PassesDrawLitShadowAndDarkenedWithTheRightArguments)
{
	app.setDebugMode(kxIDebugDraw::DRAW_AABB | kxIDebugDraw::FAST_WIREFRAME);
	// The drawn pose is the motion state's (interpolated) one, not the body's.
	const kxTransform shown(kxQuaternion(kxVector3(0, 1, 0), kxScalar(0.5)), kxVector3(1, 2, 3));
	static_cast<kxDefaultMotionState*>(bodies[1]->getMotionState())->m_graphicsWorldTrans = shown;
	bodies[1]->forceActivationState(ACTIVE);

	app.renderscene(0);
	app.renderscene(1);
	app.renderscene(2);
	ASSERT_EQ(calls.size(), 12u);
	const DrawCall& lit = calls[1];
	const DrawCall& shadow = calls[5];
	const DrawCall& dark = calls[9];

	EXPECT_FALSE(lit.shadow);
	EXPECT_EQ(lit.shape, bodies[1]->getCollisionShape());
	expectVectorNear(lit.placement.getOrigin(), shown.getOrigin());
	EXPECT_EQ(lit.debugMode, kxIDebugDraw::DRAW_AABB | kxIDebugDraw::FAST_WIREFRAME);
	// The triangle walks get a box wider than any scene.
	EXPECT_LE(lit.boundsMin.x(), -1e17f);
	EXPECT_GE(lit.boundsMax.y(), 1e17f);

	// The light direction in the object's frame: the sun turned back by the
	// object's rotation, so that the drawer's matrix turns it to the sun again.
	EXPECT_TRUE(shadow.shadow);
	expectVectorNear(shown.getBasis() * shadow.colorOrExtrusion, app.sunDirection(), 1e-2f);
	EXPECT_NEAR(shadow.colorOrExtrusion.length(), app.sunDirection().length(), 1e-2f);

	// The darkened pass: 0.3 of the lit colour, no debug mode.
	EXPECT_FALSE(dark.shadow);
	expectVectorNear(dark.colorOrExtrusion, lit.colorOrExtrusion * 0.3f);
	EXPECT_EQ(dark.debugMode, 0);
}

TEST_F(RenderSceneTest, WireframeModeDrawsNothingInAnyPass)
{
	app.keyboardCallback('w', 0, 0);
	for (int pass = 0; pass < 3; ++pass)
		app.renderscene(pass);
	EXPECT_TRUE(calls.empty());
}

TEST_F(RenderSceneTest, ReplacingTheDrawerKeepsTheTexturingSwitch)
{
	// The framework starts with texturing on; 'u' toggles it.
	EXPECT_TRUE(app.getShapeDrawer()->hasTextureEnabled());
	app.keyboardCallback('u', 0, 0);
	EXPECT_FALSE(app.getShapeDrawer()->hasTextureEnabled());

	std::vector<DrawCall> later;
	RecordingDrawer* replacement = new RecordingDrawer(&later);
	replacement->enableTexture(true);
	app.overrideGLShapeDrawer(replacement);
	EXPECT_EQ(app.getShapeDrawer(), replacement);
	EXPECT_FALSE(replacement->hasTextureEnabled());
	app.renderscene(0);
	EXPECT_EQ(later.size(), 4u);
	EXPECT_TRUE(calls.empty());
}
