#include "fluid/demo/HfFluidDemo.h"

#include <GL/gl.h>

#include <cstring>

#include "app/DemoHelpPanel.h"
#include "app/DemoStatusLine.h"
#include "collision/shapes/kxBoxShape.h"
#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"
#include "fluid/demo/HfFluidSurfaceMesh.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidScenes.h"
#include "foundation/kxIDebugDraw.h"

namespace
{
// Distance the camera is given for drawing while its own distance is
// (nearly) zero: close enough to look like the eye on the target, far enough
// for a well-defined view direction.
const kxScalar kMinViewDistance = kxScalar(0.01);

const char* const kLookNames[] = {"classic", "water"};

const char* const kSceneNames[] = {"Floatyness", "Bowl",  "FillPool",  "Drops",  "Wave",    "RandomDrops",
								   "Fill",       "Fill2", "BlockWave", "Ground", "Ground2", "MovingPour"};
static_assert(sizeof(kSceneNames) / sizeof(kSceneNames[0]) == kHfFluidNumScenes, "a name for every scene");

// Values of the fluid world's fluid view (m_drawMode): ground; ground and
// velocities; any other value draws neither.
const int kFluidViewGround = 0;
const int kFluidViewGroundAndVelocity = 1;
const int kFluidViewNone = -1;
// Value of the fluid world's buoyant-body view (m_bodyDrawMode) that draws
// the wrapped shapes; any other draws the voxels.
const int kBodyViewShapes = 0;
}  // namespace

const char* HfFluidDemo::lookName(Look look) { return kLookNames[look]; }

bool HfFluidDemo::lookFromName(const char* name, Look& look)
{
	for (Look candidate : {LOOK_CLASSIC, LOOK_WATER})
		if (strcmp(name, kLookNames[candidate]) == 0)
		{
			look = candidate;
			return true;
		}
	return false;
}

const char* HfFluidDemo::sceneName(unsigned int scene)
{
	return scene < unsigned(kHfFluidNumScenes) ? kSceneNames[scene] : "?";
}

HfFluidDemo::HfFluidDemo() : m_look(LOOK_CLASSIC)
{
	overrideGLShapeDrawer(new HfFluidDemo_GL_ShapeDrawer());
	m_shapeDrawer->enableTexture(true);
	m_enableShadows = true;
}

HfFluidDemo::~HfFluidDemo() { exitPhysics(); }

HfFluidDemo_GL_ShapeDrawer* HfFluidDemo::fluidDrawer()
{
	return static_cast<HfFluidDemo_GL_ShapeDrawer*>(m_shapeDrawer);
}

void HfFluidDemo::setLook(Look look)
{
	m_look = look;
	fluidDrawer()->setWaterLook(look == LOOK_WATER);
}

void HfFluidDemo::initPhysics()
{
	createPhysics();
	m_dynamicsWorld = getHfFluidDynamicsWorld();
	createGround();
	// The water look's grounds stand on the top of the ground body.
	const kxCollisionObject* ground = m_dynamicsWorld->getCollisionObjectArray()[0];
	kxVector3 groundMin, groundMax;
	ground->getCollisionShape()->getAabb(ground->getWorldTransform(), groundMin, groundMax);
	fluidDrawer()->setFloorHeight(groundMax.y());
	clientResetScene();
}

void HfFluidDemo::exitPhysics()
{
	// The pick joint belongs to the framework: release it before the bodies go.
	removePickingConstraint();
	destroyPhysics();
	m_dynamicsWorld = nullptr;
}

void HfFluidDemo::clientResetScene()
{
	DemoApplication::clientResetScene();
	removeSceneObjects();
	enterCurrentScene();

	// With the eye on the target, the target is the scene's look-out point.
	kxHfFluidRigidDynamicsWorld* world = getHfFluidDynamicsWorld();
	if (world && m_cameraDistance == 0 && world->getHfFluids().size() > 0)
	{
		// The view direction, as the camera would look from any distance.
		m_cameraDistance = 1;
		DemoApplication::updateCamera();
		kxVector3 forward = m_cameraTargetPosition - m_cameraPosition;
		m_cameraDistance = 0;
		forward.setY(0);
		if (forward.length2() > KX_EPSILON)
		{
			m_cameraTargetPosition = lookOutPoint(*world->getHfFluids()[0], forward.normalized());
			updateCamera();
		}
	}
}

kxVector3 HfFluidDemo::lookOutPoint(const kxHfFluid& fluid, const kxVector3& forward)
{
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	const kxScalar* height = fluid.getHeightArray();
	kxScalar top = height[0];
	for (int k = 1; k < w * l; k++)
		top = kxMax(top, height[k]);
	const kxVector3& origin = fluid.getWorldTransform().getOrigin();
	const kxScalar halfWidth = fluid.widthPos(w - 1) * kxScalar(0.5);
	const kxScalar halfLength = fluid.lengthPos(l - 1) * kxScalar(0.5);
	const kxVector3 centre(origin.x() + halfWidth, origin.y() + top, origin.z() + halfLength);
	// The fluid's half extent along forward.
	const kxScalar reach = kxFabs(forward.x()) * halfWidth + kxFabs(forward.z()) * halfLength;
	const kxScalar rise = reach * kxScalar(0.5);
	return centre - forward * (reach + rise) + kxVector3(0, rise, 0);
}

void HfFluidDemo::setSceneCamera(kxScalar azimuth, kxScalar elevation, kxScalar distance)
{
	m_azimuth = azimuth;
	m_elevation = elevation;
	m_cameraDistance = distance;
	m_cameraTargetPosition.setValue(0, 0, 0);
	updateCamera();
}

void HfFluidDemo::clientMoveAndDisplay()
{
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	const double stepStart = clockSeconds();
	stepCurrentScene();
	addFramePhysicsTime(clockSeconds() - stepStart);
	renderme();
	updateCamera();
	glFlush();
	swapBuffers();
}

void HfFluidDemo::displayCallback()
{
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	renderme();
	glFlush();
	swapBuffers();
}

void HfFluidDemo::renderTranslucent()
{
	kxHfFluidRigidDynamicsWorld* world = getHfFluidDynamicsWorld();
	if (!world || m_look != LOOK_WATER || (m_debugMode & kxIDebugDraw::DRAW_WIREFRAME))
		return;
	kxAlignedObjectArray<kxHfFluid*>& fluids = world->getHfFluids();
	for (int i = 0; i < fluids.size(); i++)
	{
		kxScalar m[16];
		fluids[i]->getWorldTransform().getOpenGLMatrix(m);
		fluidDrawer()->drawWater(m, *fluids[i]);
	}
}

void HfFluidDemo::fillStatusLine(DemoStatusLine& status)
{
	status.add("%u %s", current_demo, sceneName(current_demo));
	addFrameFields(status);
	addRunFields(status);
	const kxHfFluidRigidDynamicsWorld* world = getHfFluidDynamicsWorld();
	status.add("coupling %s", world && world->getBodyCoupling() ? "on" : "off");
	status.add("%s", getFluidScheme() == kxHfFluid::Scheme::Conservative ? "conservative" : "advective");
	status.add("%s", lookName(m_look));
}

void HfFluidDemo::fillHelp(DemoHelpPanel& help)
{
	help.addHeading("Fluid demo");
	help.add("[ ]", "previous / next scene");
	help.add(".", "fluid velocities on / off");
	help.add("v", "floating bodies: voxels / shapes");
	help.add("e", "look: classic / water");
	help.add("k", "coupling of fluid and bodies on / off");
	help.add("j", "fluid scheme: advective / conservative");
	addFrameworkHelp(help);
}

void HfFluidDemo::renderDebugViews()
{
	// The world's debug views, in the world's order: each fluid's ground
	// (from a display list, it does not change) and velocities as the fluid
	// view asks, then the rest of the world's debug drawing.
	// In the water look the lit ground of the scene passes takes the place
	// of the ground view. In the wire-frame view, where the scene passes
	// draw nothing, the fluids' surfaces are wire frames here.
	kxHfFluidRigidDynamicsWorld* world = getHfFluidDynamicsWorld();
	if (!world)
		return;
	fluidDrawer()->setBuoyantShapesShown(world->m_bodyDrawMode == kBodyViewShapes);
	kxIDebugDraw* drawer = world->getDebugDrawer();
	const int fluidView = world->m_drawMode;
	kxAlignedObjectArray<kxHfFluid*>& fluids = world->getHfFluids();
	for (int i = 0; i < fluids.size(); i++)
	{
		kxHfFluid* fluid = fluids[i];
		const bool groundView = fluidView == kFluidViewGround || fluidView == kFluidViewGroundAndVelocity;
		if (drawer && groundView && m_look == LOOK_CLASSIC)
			m_groundViewLists.listFor(fluid).draw(HfFluidSurfaceMesh::groundKey(*fluid),
												  [&] { world->drawHfFluidGround(drawer, fluid); });
		if (drawer && fluidView == kFluidViewGroundAndVelocity)
			world->drawHfFluidVelocity(drawer, fluid);
		if (m_debugMode & kxIDebugDraw::DRAW_WIREFRAME)
		{
			kxScalar m[16];
			fluid->getWorldTransform().getOpenGLMatrix(m);
			fluidDrawer()->drawWireframeSurface(m, *fluid);
		}
	}
	world->m_drawMode = kFluidViewNone;
	world->debugDrawWorld();
	world->m_drawMode = fluidView;
}

void HfFluidDemo::updateCamera()
{
	if (m_cameraDistance >= kMinViewDistance)
	{
		DemoApplication::updateCamera();
		return;
	}
	const kxScalar distance = m_cameraDistance;
	m_cameraDistance = kMinViewDistance;
	DemoApplication::updateCamera();
	m_cameraDistance = distance;
}

void HfFluidDemo::setShootBoxShape()
{
	if (m_shootBoxShape)
		return;
	kxBoxShape* box = new kxBoxShape(kxVector3(kxScalar(0.3), kxScalar(1), kxScalar(0.2)));
	// The framework deletes the shoot box shape (the wrapper); the wrapped
	// box lives in the shape list like every other shape.
	m_collisionShapes.push_back(box);
	m_shootBoxShape = kxCreateBuoyantShape(box);
}

void HfFluidDemo::keyboardCallback(unsigned char key, int x, int y)
{
	kxHfFluidRigidDynamicsWorld* world = getHfFluidDynamicsWorld();
	switch (key)
	{
		case '.':
			current_draw_mode = (current_draw_mode + 1) & 1;
			if (world)
				world->m_drawMode = current_draw_mode;
			break;
		case 'v':
			current_body_draw_mode = (current_body_draw_mode + 1) & 1;
			if (world)
				world->m_bodyDrawMode = current_body_draw_mode;
			break;
		case ']':
			current_demo = (current_demo + 1) % kHfFluidNumScenes;
			clientResetScene();
			break;
		case '[':
			current_demo = (current_demo + kHfFluidNumScenes - 1) % kHfFluidNumScenes;
			clientResetScene();
			break;
		case 'e':
			setLook(m_look == LOOK_CLASSIC ? LOOK_WATER : LOOK_CLASSIC);
			break;
		case 'k':
			if (world)
				world->setBodyCoupling(!world->getBodyCoupling());
			break;
		case 'j':
			setFluidScheme(getFluidScheme() == kxHfFluid::Scheme::Conservative ? kxHfFluid::Scheme::Advective
																			   : kxHfFluid::Scheme::Conservative);
			break;
		default:
			DemoApplication::keyboardCallback(key, x, y);
			break;
	}
}

kxRigidBody* HfFluidDemo::localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
											   kxCollisionShape* shape)
{
	return DemoApplication::localCreateRigidBody(mass, startTransform, shape);
}
