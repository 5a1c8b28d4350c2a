#include "fluid/demo/HfFluidDemo.h"

#include <GL/gl.h>

#include "collision/shapes/kxBoxShape.h"
#include "fluid/demo/HfFluidDemo_GL_ShapeDrawer.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidScenes.h"

namespace
{
// Distance the camera is given for drawing while its own distance is
// (nearly) zero: close enough to look like the eye on the target, far enough
// for a well-defined view direction.
const kxScalar kMinViewDistance = kxScalar(0.01);
}  // namespace

HfFluidDemo::HfFluidDemo()
{
	overrideGLShapeDrawer(new HfFluidDemo_GL_ShapeDrawer());
	m_shapeDrawer->enableTexture(true);
	m_enableShadows = true;
}

HfFluidDemo::~HfFluidDemo()
{
	exitPhysics();
}

void HfFluidDemo::initPhysics()
{
	createPhysics();
	m_dynamicsWorld = getHfFluidDynamicsWorld();
	createGround();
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
}

void HfFluidDemo::setSceneCamera(kxScalar azimuth, kxScalar elevation, kxScalar distance)
{
	m_azimuth = azimuth;
	m_elevation = elevation;
	m_cameraDistance = distance;
	updateCamera();
}

void HfFluidDemo::clientMoveAndDisplay()
{
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	stepCurrentScene();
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

void HfFluidDemo::renderme()
{
	if (m_dynamicsWorld)
		m_dynamicsWorld->debugDrawWorld();
	DemoApplication::renderme();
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
