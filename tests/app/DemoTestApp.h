#ifndef DEMO_TEST_APP_H
#define DEMO_TEST_APP_H

// Test fixture: the demo framework around a real dynamics world. Without a
// window (the default) the window size is set to 640 x 480 for the screen
// rays, but the camera is only ever computed, never loaded into OpenGL, so
// the tests need no GL context; with one, the camera is the framework's.
// Every body in the world is deleted with the fixture.

#include <cmath>
#include <vector>

#include "app/DemoStatusLine.h"
#include "app/GlutDemoApplication.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "dynamics/kxDiscreteDynamicsWorld.h"
#include "dynamics/kxMotionState.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxSequentialImpulseConstraintSolver.h"
#include "dynamics/kxTypedConstraint.h"

class DemoTestApp : public GlutDemoApplication
{
public:
	static const int kWidth = 640;
	static const int kHeight = 480;

	int m_testModifiers = 0;   // what updateModifierKeys reports
	bool m_hasWindow = false;  // a GL context is current: load the camera into it

	explicit DemoTestApp(bool withWorld = true)
	{
		m_screenWidth = kWidth;
		m_screenHeight = kHeight;
		if (withWorld)
		{
			m_configuration = new kxDefaultCollisionConfiguration();
			m_dispatcher = new kxCollisionDispatcher(m_configuration);
			m_broadphase = new kxDbvtBroadphase();
			m_solver = new kxSequentialImpulseConstraintSolver();
			m_dynamicsWorld = new kxDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
		}
		DemoTestApp::updateCamera();
	}

	~DemoTestApp() override
	{
		removePickingConstraint();
		if (m_dynamicsWorld)
		{
			while (m_dynamicsWorld->getNumConstraints() > 0)
			{
				kxTypedConstraint* c = m_dynamicsWorld->getConstraint(0);
				m_dynamicsWorld->removeConstraint(c);
				delete c;
			}
			kxAlignedObjectArray<kxCollisionObject*>& objects = m_dynamicsWorld->getCollisionObjectArray();
			while (objects.size() > 0)
			{
				kxCollisionObject* obj = objects[objects.size() - 1];
				kxRigidBody* body = kxRigidBody::upcast(obj);
				if (body)
					delete body->getMotionState();
				m_dynamicsWorld->removeCollisionObject(obj);
				delete obj;
			}
			delete m_dynamicsWorld;
			m_dynamicsWorld = nullptr;
		}
		delete m_solver;
		delete m_broadphase;
		delete m_dispatcher;
		delete m_configuration;
		for (kxCollisionShape* shape : m_shapes)
			delete shape;
	}

	void initPhysics() override {}
	void clientMoveAndDisplay() override {}
	void swapBuffers() override {}
	void updateModifierKeys() override { m_modifierKeys = m_testModifiers; }
	// A status line that does not change with the frame timings, so that
	// frames can be compared pixel for pixel.
	void fillStatusLine(DemoStatusLine& status) override { status.add("test"); }

	// The camera arithmetic only: with the width reading 0 the framework
	// computes the eye and leaves OpenGL alone.
	void updateCamera() override
	{
		if (m_hasWindow)
		{
			DemoApplication::updateCamera();
			return;
		}
		const int width = m_screenWidth;
		m_screenWidth = 0;
		DemoApplication::updateCamera();
		m_screenWidth = width;
	}

	void setOrtho(bool ortho) { m_ortho = ortho; }
	void setElevation(kxScalar degrees) { m_elevation = degrees; }
	void setCameraTarget(const kxVector3& target)
	{
		m_cameraTargetPosition = target;
		updateCamera();
	}
	kxTypedConstraint* pickConstraint() { return m_pickConstraint; }
	const kxVector3& sunDirection() const { return m_sunDirection; }

	// A box body (mass 0: static) made by the framework; the fixture owns the shape.
	kxRigidBody* addBox(kxScalar mass, const kxVector3& halfExtents, const kxTransform& start)
	{
		kxBoxShape* shape = new kxBoxShape(halfExtents);
		m_shapes.push_back(shape);
		return localCreateRigidBody(mass, start, shape);
	}

	// A collision object that is no rigid body (as a fluid is), box-shaped.
	kxCollisionObject* addPlainObject(const kxTransform& placement)
	{
		kxBoxShape* shape = new kxBoxShape(kxVector3(1, 1, 1));
		m_shapes.push_back(shape);
		kxCollisionObject* object = new kxCollisionObject();
		object->setCollisionShape(shape);
		object->setWorldTransform(placement);
		m_dynamicsWorld->addCollisionObject(object);
		return object;
	}

	// Window pixel whose screen ray passes through the world point p
	// (perspective camera): p pushed out to the far plane along the view
	// ray, then measured on the far plane's axes.
	void pixelOf(const kxVector3& p, int& x, int& y) const
	{
		const kxVector3 forward = (m_cameraTargetPosition - m_cameraPosition).normalized();
		const kxVector3 hor = forward.cross(m_cameraUp).normalized();
		const kxVector3 vert = hor.cross(forward).normalized();
		const kxVector3 d = p - m_cameraPosition;
		const kxVector3 onFar = d * (m_frustumZFar / d.dot(forward)) - forward * m_frustumZFar;
		// The far plane is 2 * far high (90 degree field of view) and aspect times that wide.
		const kxScalar farHeight = 2 * m_frustumZFar;
		const kxScalar aspect = kxScalar(kWidth) / kxScalar(kHeight);
		x = int(std::lround(kWidth * (onFar.dot(hor) / (farHeight * aspect) + 0.5f)));
		y = int(std::lround(kHeight * (0.5f - onFar.dot(vert) / farHeight)));
	}

	void step(int frames)
	{
		for (int i = 0; i < frames; ++i)
			m_dynamicsWorld->stepSimulation(kxScalar(1) / 60, 0, kxScalar(1) / 60);
	}

private:
	kxDefaultCollisionConfiguration* m_configuration = nullptr;
	kxCollisionDispatcher* m_dispatcher = nullptr;
	kxDbvtBroadphase* m_broadphase = nullptr;
	kxSequentialImpulseConstraintSolver* m_solver = nullptr;
	std::vector<kxCollisionShape*> m_shapes;
};

#endif
