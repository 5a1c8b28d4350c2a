// The shape drawers through the real OpenGL path: what lands in the frame
// and what primitives each draw call sends (feedback mode).

#include <GL/glu.h>

#include <memory>

#include "GlTestSupport.h"
#include "app/GL_ShapeDrawer.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxQuaternion.h"
#include "foundation/kxTransform.h"

using namespace gltest;

namespace
{
::testing::Environment* const sWindow = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// Orthographic view along -z: 20 pixels per world unit, origin at the window centre.
const double kViewHalfWidth = 8.0;
const double kViewHalfHeight = 6.0;
const double kViewDepth = 100.0;

const Rgb kBackground{178, 178, 178};  // clear colour 0.7
const kxVector3 kRed(1, 0, 0);
const kxVector3 kWideMin(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT);
const kxVector3 kWideMax(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);

bool looksRed(const Rgb& c) { return c.r > c.g + 30 && c.r > c.b + 30; }

struct Matrix
{
	kxScalar m[16];
	explicit Matrix(const kxTransform& t) { t.getOpenGLMatrix(m); }
};

kxTransform at(const kxVector3& origin) { return kxTransform(kxQuaternion::getIdentity(), origin); }

class ShapeDrawerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		glOrtho(-kViewHalfWidth, kViewHalfWidth, -kViewHalfHeight, kViewHalfHeight, -kViewDepth, kViewDepth);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();

		// One white light shining along the view direction, no ambient of its
		// own: a face turned to the viewer is lit fully, a face whose normal
		// points away gets only the global ambient 0.2.
		const GLfloat black[] = {0, 0, 0, 1};
		const GLfloat white[] = {1, 1, 1, 1};
		const GLfloat towardsViewer[] = {0, 0, 1, 0};
		glLightfv(GL_LIGHT0, GL_AMBIENT, black);
		glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
		glLightfv(GL_LIGHT0, GL_SPECULAR, black);
		glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
		glEnable(GL_LIGHTING);
		glEnable(GL_LIGHT0);
		glDisable(GL_LIGHT1);
		glDisable(GL_CULL_FACE);
		glDisable(GL_TEXTURE_2D);
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(GL_LESS);
		glClearColor(0.7f, 0.7f, 0.7f, 0.0f);
		clear();
	}

	static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

	static void draw(GL_ShapeDrawer& drawer, const kxCollisionShape& shape, const kxTransform& t, int debugMode = 0,
					 const kxVector3& color = kRed)
	{
		Matrix m(t);
		drawBalanced([&] { drawer.drawOpenGL(m.m, &shape, color, debugMode, kWideMin, kWideMax); });
	}

	static std::vector<FeedbackPrimitive> feedback(GL_ShapeDrawer& drawer, const kxCollisionShape& shape,
												   const kxTransform& t, int debugMode = 0)
	{
		return captureFeedback([&] { draw(drawer, shape, t, debugMode); });
	}
};

std::unique_ptr<GL_ShapeDrawer> makeDrawer(int kind)
{
	// 0: the framework's drawer; 1: the fluid demo's without texture (GLUT
	// and GLU solids); 2: the fluid demo's with texture (hulls).
	if (kind == 0)
		return std::make_unique<GL_ShapeDrawer>();
	std::unique_ptr<GL_ShapeDrawer> drawer = std::make_unique<HfFluidDemo_GL_ShapeDrawer>();
	drawer->enableTexture(kind == 2);
	return drawer;
}

struct PlacementCase
{
	const char* name;
	std::unique_ptr<kxCollisionShape> shape;
	kxVector3 origin;
	std::vector<kxVector3> inside;   // local (x, y) points covered by the shape
	std::vector<kxVector3> outside;  // local (x, y) points just past its outline
};

std::vector<PlacementCase> placementCases()
{
	std::vector<PlacementCase> cases;
	cases.push_back({"box 2x2",
					 std::make_unique<kxBoxShape>(kxVector3(1, 1, 1)),
					 kxVector3(3, 2, 0),
					 {{0, 0, 0}, {0.8f, 0.8f, 0}, {-0.8f, -0.8f, 0}},
					 {{1.3f, 0, 0}, {-1.3f, 0, 0}, {0, 1.3f, 0}, {0, -1.3f, 0}}});
	// The sphere leaves the corners of its box free.
	cases.push_back({"sphere r=1",
					 std::make_unique<kxSphereShape>(kxScalar(1)),
					 kxVector3(-3, 2, 0),
					 {{0, 0, 0}, {0.9f, 0, 0}, {0, -0.9f, 0}},
					 {{0.8f, 0.8f, 0}, {-0.8f, -0.8f, 0}, {1.2f, 0, 0}, {0, 1.2f, 0}}});
	cases.push_back({"cylinder r=1 h=3",
					 std::make_unique<kxCylinderShape>(kxVector3(1, 1.5f, 1)),
					 kxVector3(-1, -2.5f, 0),
					 {{0, 1.3f, 0}, {0.85f, 0, 0}, {0, -1.3f, 0}},
					 {{0, 1.7f, 0}, {1.2f, 0, 0}, {-1.2f, 0, 0}, {0, -1.7f, 0}}});
	return cases;
}
}  // namespace

TEST_F(ShapeDrawerTest, ConvexShapesAppearWhereTheirTransformsPutThem)
{
	for (int kind = 0; kind < 3; ++kind)
		for (const PlacementCase& c : placementCases())
		{
			SCOPED_TRACE(::testing::Message() << c.name << ", drawer kind " << kind);
			std::unique_ptr<GL_ShapeDrawer> drawer = makeDrawer(kind);
			clear();
			draw(*drawer, *c.shape, at(c.origin));
			for (const kxVector3& p : c.inside)
				EXPECT_TRUE(looksRed(readPixelAt(c.origin + p))) << "not drawn at " << p.x() << ", " << p.y();
			for (const kxVector3& p : c.outside)
				EXPECT_EQ(readPixelAt(c.origin + p), kBackground) << "drawn at " << p.x() << ", " << p.y();
		}
}

TEST_F(ShapeDrawerTest, BoxIsTwelveTrianglesFacingOutwards)
{
	// The framework draws boxes from their corners, the textured fluid
	// drawer from the box's hull: both give twelve triangles, wound
	// counter-clockwise from outside, with outward normals.
	kxBoxShape box(kxVector3(1, 2, 3));
	const kxTransform turned(kxQuaternion(kxVector3(1, 1, 0).normalized(), kxScalar(0.6)), kxVector3(0, 0, 0));
	for (int kind : {0, 2})
	{
		SCOPED_TRACE(::testing::Message() << "drawer kind " << kind);
		std::unique_ptr<GL_ShapeDrawer> drawer = makeDrawer(kind);
		EXPECT_EQ(countKind(feedback(*drawer, box, turned), GL_POLYGON_TOKEN), 12);

		glEnable(GL_CULL_FACE);
		glCullFace(GL_BACK);
		const std::vector<FeedbackPrimitive> front = feedback(*drawer, box, turned);
		glDisable(GL_CULL_FACE);
		// Three faces of a turned box face the viewer.
		ASSERT_EQ(countKind(front, GL_POLYGON_TOKEN), 6);
		for (const FeedbackPrimitive& tri : front)
			for (const kxVector3& c : tri.color)
				// Lit by the light behind the viewer: more than the 0.2 ambient.
				EXPECT_GT(c.x(), 0.3f);
	}
}

TEST_F(ShapeDrawerTest, HullIsBuiltOncePerShape)
{
	HfFluidDemo_GL_ShapeDrawer drawer;  // textured: every convex shape as its hull
	kxBoxShape first(kxVector3(1, 1, 1));
	kxBoxShape second(kxVector3(1, 1, 1));

	draw(drawer, first, at(kxVector3(0, 0, 0)));
	void* cache = first.getUserPointer();
	ASSERT_NE(cache, nullptr);
	draw(drawer, first, at(kxVector3(1, 0, 0)));
	Matrix m(at(kxVector3(0, 0, 0)));
	drawBalanced([&] { drawer.drawShadow(m.m, kxVector3(0, -10, 0), &first, kWideMin, kWideMax); });
	EXPECT_EQ(drawer.getNumShapeCaches(), 1);
	EXPECT_EQ(first.getUserPointer(), cache);

	draw(drawer, second, at(kxVector3(0, 0, 0)));
	EXPECT_EQ(drawer.getNumShapeCaches(), 2);
	EXPECT_NE(second.getUserPointer(), cache);
}

TEST_F(ShapeDrawerTest, CachesHandedToAnotherDrawerStayValid)
{
	kxSphereShape sphere(1);
	std::unique_ptr<GL_ShapeDrawer> old = std::make_unique<HfFluidDemo_GL_ShapeDrawer>();
	const int triangles = countKind(feedback(*old, sphere, at(kxVector3(0, 0, 0))), GL_POLYGON_TOKEN);
	ASSERT_GT(triangles, 0);

	HfFluidDemo_GL_ShapeDrawer replacement;
	replacement.takeCachesFrom(*old);
	old.reset();
	EXPECT_EQ(countKind(feedback(replacement, sphere, at(kxVector3(0, 0, 0))), GL_POLYGON_TOKEN), triangles);
	EXPECT_EQ(replacement.getNumShapeCaches(), 1);
}

TEST_F(ShapeDrawerTest, SphereShadowExtrudesOnlyItsSilhouetteRing)
{
	// Light along -z: the silhouette of the unit sphere's hull is its
	// equator, a ring of ten edges in the plane z = 0. Every side quad joins
	// a ring edge to its copy 4 units down the light and faces out of the
	// volume (front faces increment the stencil on the way into a shadow).
	// The volume stays inside the view, so that no quad is clipped.
	GL_ShapeDrawer drawer;
	kxSphereShape sphere(1);
	const kxVector3 extrusion(0, 0, -4);
	glRotatef(35, 1, 0, 0);
	glRotatef(20, 0, 1, 0);
	Matrix m(at(kxVector3(0, 0, 0)));
	const std::vector<FeedbackPrimitive> prims =
		captureFeedback([&] { drawBalanced([&] { drawer.drawShadow(m.m, extrusion, &sphere, kWideMin, kWideMax); }); });

	const ViewTransform view;

	int corners = 0;
	for (const FeedbackPrimitive& p : prims)
	{
		ASSERT_EQ(p.kind, GLenum(GL_POLYGON_TOKEN));
		std::vector<kxVector3> local;
		for (const kxVector3& w : p.window)
		{
			GLdouble x, y, z;
			gluUnProject(w.x(), w.y(), w.z(), view.model, view.proj, view.viewport, &x, &y, &z);
			local.push_back(kxVector3(kxScalar(x), kxScalar(y), kxScalar(z)));
		}
		kxVector3 radial(0, 0, 0);
		for (const kxVector3& v : local)
		{
			const bool onRing = kxFabs(v.z()) < 0.02f;
			const bool extruded = kxFabs(v.z() + 4) < 0.02f;
			EXPECT_TRUE(onRing || extruded) << "vertex off the volume at z = " << v.z();
			EXPECT_NEAR(kxVector3(v.x(), v.y(), 0).length(), 1.0f, 0.02f);
			radial += kxVector3(v.x(), v.y(), 0);
		}
		// Newell normal of the polygon as drawn.
		kxVector3 normal(0, 0, 0);
		for (size_t i = 0; i < local.size(); ++i)
			normal += local[i].cross(local[(i + 1) % local.size()]);
		EXPECT_GT(normal.dot(radial), 0) << "side faces into the volume";
		corners += int(local.size());
	}
	// Ten quads, whether the implementation reports them whole or split.
	EXPECT_EQ(corners == 40 ? 10 : corners == 60 ? 20 : -1, int(prims.size())) << corners << " corners";
}

TEST_F(ShapeDrawerTest, CheckerTextureIsCreatedOnceAndRepeatsEveryFortyUnits)
{
	// Squares of 16 of the 256 texels, coordinates scaled by 0.025: a square
	// is 2.5 units wide, light (255) and dark (180) alternating along x.
	HfFluidDemo_GL_ShapeDrawer drawer;
	kxBoxShape slab(kxVector3(6, 4, 0.5f));
	glDisable(GL_LIGHTING);
	draw(drawer, slab, at(kxVector3(0, 0, 0)), 0, kxVector3(1, 1, 1));
	const unsigned int texture = drawer.getTextureHandle();
	EXPECT_TRUE(drawer.isTextureInitialized());
	EXPECT_TRUE(glIsTexture(texture));

	const int expected[] = {180, 255, 180, 255};  // centres of the squares from x = -5 to x = 5
	for (int k = 0; k < 4; ++k)
	{
		const kxScalar x = kxScalar(-3.75 + 2.5 * k);
		const Rgb c = readPixelAt(kxVector3(x, 0, 0.5f));
		EXPECT_NEAR(c.r, expected[k], 3) << "square at x = " << x;
		EXPECT_EQ(c.r, c.g);
	}

	kxSphereShape sphere(1);
	for (int i = 0; i < 10; ++i)
		draw(drawer, i % 2 ? static_cast<const kxCollisionShape&>(sphere) : slab, at(kxVector3(0, 0, 0)));
	EXPECT_EQ(drawer.getTextureHandle(), texture);
}

TEST_F(ShapeDrawerTest, BuoyantAndCompoundWrappersDrawTheirShapes)
{
	kxBoxShape box(kxVector3(1, 0.5f, 0.5f));
	kxHfFluidBuoyantConvexShape buoyant(&box);
	kxCompoundShape compound;
	compound.addChildShape(at(kxVector3(-2, 0, 0)), &box);
	compound.addChildShape(at(kxVector3(2, 1, 0)), &box);
	const kxTransform place(kxQuaternion(kxVector3(0, 0, 1), kxScalar(0.3)), kxVector3(0.5f, -1, 0));

	for (int kind = 0; kind < 3; ++kind)
	{
		SCOPED_TRACE(::testing::Message() << "drawer kind " << kind);
		std::unique_ptr<GL_ShapeDrawer> drawer = makeDrawer(kind);
		clear();
		draw(*drawer, box, place);
		const std::vector<unsigned char> plain = readFrame();
		if (kind != 0)  // the buoyant wrapper is the fluid demo's
		{
			clear();
			draw(*drawer, buoyant, place);
			EXPECT_TRUE(readFrame() == plain) << "the buoyant box looks different from its box";
		}

		clear();
		draw(*drawer, compound, place);
		for (const kxVector3& child : {kxVector3(-2, 0, 0), kxVector3(2, 1, 0)})
		{
			EXPECT_TRUE(looksRed(readPixelAt(place * child)));
			EXPECT_EQ(readPixelAt(place * (child + kxVector3(0, 0.8f, 0))), kBackground);
		}
		EXPECT_EQ(readPixelAt(place * kxVector3(0, 0, 0)), kBackground);
	}
}

TEST_F(ShapeDrawerTest, WireframeModesDrawNoSolids)
{
	kxBoxShape box(kxVector3(1, 1, 1));
	kxSphereShape sphere(1);
	kxCylinderShape cylinder(kxVector3(1, 1, 1));
	const kxCollisionShape* shapes[] = {&box, &sphere, &cylinder};
	for (int kind = 0; kind < 3; ++kind)
		for (const kxCollisionShape* shape : shapes)
		{
			SCOPED_TRACE(::testing::Message() << shape->getName() << ", drawer kind " << kind);
			std::unique_ptr<GL_ShapeDrawer> drawer = makeDrawer(kind);
			EXPECT_TRUE(feedback(*drawer, *shape, at(kxVector3(0, 0, 0)), kxIDebugDraw::DRAW_WIREFRAME).empty());
		}

	// The framework's quick box outline: its twelve edges as lines.
	GL_ShapeDrawer drawer;
	const std::vector<FeedbackPrimitive> edges =
		feedback(drawer, box, at(kxVector3(1, 1, 0)), kxIDebugDraw::FAST_WIREFRAME);
	EXPECT_EQ(countKind(edges, GL_LINE_TOKEN), 12);
	EXPECT_EQ(countKind(edges, GL_POLYGON_TOKEN), 0);
}

namespace
{
// A fluid of width x length nodes whose interior columns are all wet with
// the given depth (or all dry), ready to draw.
std::unique_ptr<kxHfFluid> makeFluid(kxScalar cellWidth, int width, int length, bool wet, kxScalar depth = 1)
{
	auto fluid = std::make_unique<kxHfFluid>(cellWidth, width, length);
	if (wet)
		for (int j = 1; j < length - 1; ++j)
			for (int i = 1; i < width - 1; ++i)
				fluid->setFluidHeight(i, j, depth);
	fluid->prep();
	return fluid;
}
}  // namespace

TEST_F(ShapeDrawerTest, FluidSurfaceSendsTwoTrianglesPerWetCellVisibleFromBothSides)
{
	HfFluidDemo_GL_ShapeDrawer drawer;
	const std::unique_ptr<kxHfFluid> wet = makeFluid(1, 3, 3, true);
	const kxCollisionShape& shape = *wet->getCollisionShape();

	// One wet cell: two triangles, each sent once (6 vertices), also while
	// back faces are culled, seen from above and from below; culling is as
	// it was afterwards.
	glEnable(GL_CULL_FACE);
	for (const kxScalar tilt : {90.0f, -90.0f})
	{
		SCOPED_TRACE(tilt);
		glPushMatrix();
		glRotatef(tilt, 1, 0, 0);
		const std::vector<FeedbackPrimitive> solid = feedback(drawer, shape, at(kxVector3(0, 0, 0)));
		glPopMatrix();
		EXPECT_EQ(countKind(solid, GL_POLYGON_TOKEN), 2);
		int vertices = 0;
		for (const FeedbackPrimitive& p : solid)
			vertices += int(p.window.size());
		EXPECT_EQ(vertices, 6);
		EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	}
	glDisable(GL_CULL_FACE);

	// Wireframe: three coloured edges per triangle.
	const std::vector<FeedbackPrimitive> wire =
		feedback(drawer, shape, at(kxVector3(0, 0, 0)), kxIDebugDraw::DRAW_WIREFRAME);
	EXPECT_EQ(countKind(wire, GL_LINE_TOKEN), 6);
	EXPECT_EQ(countKind(wire, GL_POLYGON_TOKEN), 0);

	const std::unique_ptr<kxHfFluid> dry = makeFluid(1, 3, 3, false);
	EXPECT_TRUE(feedback(drawer, *dry->getCollisionShape(), at(kxVector3(0, 0, 0))).empty());
	EXPECT_TRUE(
		feedback(drawer, *dry->getCollisionShape(), at(kxVector3(0, 0, 0)), kxIDebugDraw::DRAW_WIREFRAME).empty());
}

TEST_F(ShapeDrawerTest, FluidSurfaceAppearsWhereItsTransformPutsIt)
{
	// Seen from above: x to the right, z down the window. Cells 1 .. 8 of a
	// 10 x 10 grid of 0.5-unit cells cover local x and z from 0.5 to 4.5.
	glRotatef(90, 1, 0, 0);
	HfFluidDemo_GL_ShapeDrawer drawer;
	const std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 10, 10, true);
	const kxVector3 origin(-2, 0, -3);
	const kxScalar surface = 1;  // ground 0 + depth 1

	draw(drawer, *fluid->getCollisionShape(), at(origin));
	for (const kxVector3& inside : {kxVector3(0.7f, 0, 0.7f), kxVector3(4.3f, 0, 4.3f), kxVector3(2.5f, 0, 2.5f)})
		EXPECT_TRUE(looksRed(readPixelAt(origin + inside + kxVector3(0, surface, 0))))
			<< "no surface at local " << inside.x() << ", " << inside.z();
	for (const kxVector3& outside :
		 {kxVector3(0.3f, 0, 2.5f), kxVector3(4.7f, 0, 2.5f), kxVector3(2.5f, 0, 0.3f), kxVector3(2.5f, 0, 4.7f)})
		EXPECT_EQ(readPixelAt(origin + outside + kxVector3(0, surface, 0)), kBackground)
			<< "surface drawn at local " << outside.x() << ", " << outside.z();

	clear();
	const std::unique_ptr<kxHfFluid> dry = makeFluid(0.5f, 10, 10, false);
	draw(drawer, *dry->getCollisionShape(), at(origin));
	EXPECT_EQ(readPixelAt(origin + kxVector3(2.5f, surface, 2.5f)), kBackground);
	EXPECT_EQ(readPixelAt(origin + kxVector3(2.5f, 0, 2.5f)), kBackground);
}

namespace
{
// The corners of the shadow-volume quads a drawer sends for a shape, in
// window coordinates.
std::vector<kxVector3> shadowCorners(GL_ShapeDrawer& drawer, const kxCollisionShape& shape)
{
	Matrix m(at(kxVector3(0, 1, 0)));
	std::vector<kxVector3> corners;
	for (const FeedbackPrimitive& p : captureFeedback(
			 [&]
			 { drawBalanced([&] { drawer.drawShadow(m.m, kxVector3(0.5f, -3, 0.2f), &shape, kWideMin, kWideMax); }); }))
		corners.insert(corners.end(), p.window.begin(), p.window.end());
	return corners;
}
}  // namespace

TEST_F(ShapeDrawerTest, BuoyantBodiesCastTheirShapesShadowInTheWaterLookOnly)
{
	kxBoxShape box(kxVector3(1, 0.5f, 0.5f));
	kxHfFluidBuoyantConvexShape buoyant(&box);
	HfFluidDemo_GL_ShapeDrawer drawer;
	const std::vector<kxVector3> plain = shadowCorners(drawer, box);
	ASSERT_FALSE(plain.empty());

	EXPECT_TRUE(shadowCorners(drawer, buoyant).empty()) << "classic look";
	drawer.setWaterLook(true);
	EXPECT_EQ(shadowCorners(drawer, buoyant), plain) << "water look";

	// While the voxels are shown instead, the body is neither drawn nor
	// casts a shadow.
	drawer.setBuoyantShapesShown(false);
	EXPECT_TRUE(shadowCorners(drawer, buoyant).empty());
	EXPECT_TRUE(feedback(drawer, buoyant, at(kxVector3(0, 0, 0))).empty());
	EXPECT_FALSE(feedback(drawer, box, at(kxVector3(0, 0, 0))).empty());
}

TEST_F(ShapeDrawerTest, WaterLookDrawsSandGroundInTheScenePassAndBlueWaterOverIt)
{
	// Seen from above: a 10 x 10 pool of 0.5-unit cells, ground 0, depth 1,
	// lit along the view. The scene pass draws the ground (sand: red over
	// green over blue, whatever colour the pass asks for), in the darkened
	// pass at 0.3 of that; the water, drawn afterwards, turns it blue.
	glRotatef(90, 1, 0, 0);
	HfFluidDemo_GL_ShapeDrawer drawer;
	drawer.setWaterLook(true);
	drawer.setFloorHeight(-1);
	const std::unique_ptr<kxHfFluid> fluid = makeFluid(0.5f, 10, 10, true);
	const kxVector3 middle(2.5f, 0, 2.5f);

	draw(drawer, *fluid->getCollisionShape(), at(kxVector3(0, 0, 0)));
	const Rgb ground = readPixelAt(middle);
	EXPECT_GT(ground.r, ground.g) << ground;
	EXPECT_GT(ground.g, ground.b + 20) << ground;

	clear();
	glDisable(GL_LIGHTING);
	drawer.setScenePass(2);
	draw(drawer, *fluid->getCollisionShape(), at(kxVector3(0, 0, 0)));
	drawer.setScenePass(0);
	glEnable(GL_LIGHTING);
	const Rgb darkened = readPixelAt(middle);
	EXPECT_LT(darkened.brightness(), ground.brightness() / 2) << darkened << " against " << ground;

	clear();
	draw(drawer, *fluid->getCollisionShape(), at(kxVector3(0, 0, 0)));
	Matrix m(at(kxVector3(0, 0, 0)));
	drawBalanced([&] { drawer.drawWater(m.m, *fluid); });
	const Rgb water = readPixelAt(middle + kxVector3(0, 1, 0));
	EXPECT_GT(water.b, water.r + 20) << water;
	EXPECT_GT(water.b, water.g) << water;
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	GLboolean depthWrites = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
	EXPECT_TRUE(depthWrites);

	// Outside the pool nothing is drawn.
	EXPECT_EQ(readPixelAt(kxVector3(-1, 0, 2.5f)), kBackground);
}
