/*
 * Turns GLUT input into the demo's own actions: a special key runs at most one action and then
 * requests a redraw. Removing a body goes from its attachments inwards, through pick, joints,
 * world entry and motion state to the body itself, so each step still finds the body alive.
 */
#include "app/GlutDemoApplication.h"

#include <GL/freeglut.h>

#include "dynamics/kxDynamicsWorld.h"
#include "dynamics/kxMotionState.h"
#include "dynamics/kxRigidBody.h"
#include "dynamics/kxTypedConstraint.h"

void GlutDemoApplication::updateModifierKeys()
{
	m_modifierKeys = 0;
	// GLUT reports modifiers only while an input callback is running, so this must be called from
	// one.
	const int modifiers = glutGetModifiers();
	if (modifiers & (GLUT_ACTIVE_ALT | GLUT_ACTIVE_CTRL))
		m_modifierKeys |= DEMO_MODIFIER_CAMERA;
	if (modifiers & GLUT_ACTIVE_SHIFT)
		m_modifierKeys |= DEMO_MODIFIER_SHIFT;
}

void GlutDemoApplication::frameLimitReached() { glutLeaveMainLoop(); }

void GlutDemoApplication::swapBuffers() { glutSwapBuffers(); }

void GlutDemoApplication::specialKeyboard(int key, int, int)
{
	switch (key)
	{
		case GLUT_KEY_LEFT:
			stepLeft();
			break;
		case GLUT_KEY_RIGHT:
			stepRight();
			break;
		case GLUT_KEY_UP:
			stepFront();
			break;
		case GLUT_KEY_DOWN:
			stepBack();
			break;
		case GLUT_KEY_PAGE_UP:
			zoomIn();
			break;
		case GLUT_KEY_PAGE_DOWN:
			zoomOut();
			break;
		case GLUT_KEY_HOME:
			toggleIdle();
			break;
		case GLUT_KEY_END:
			removeLastBody();
			break;
		case GLUT_KEY_F1:
			toggleHelp();
			break;
		default:
			break;
	}
	glutPostRedisplay();
}

void GlutDemoApplication::removeLastBody()
{
	if (!m_dynamicsWorld)
		return;

	// The newest rigid body other than object 0 (the ground the scenes rely
	// on). Fluids are not rigid bodies: the fluid world keeps its own list
	// of them, so they are never taken away behind its back.
	const kxAlignedObjectArray<kxCollisionObject*>& objects = m_dynamicsWorld->getCollisionObjectArray();
	kxRigidBody* body = nullptr;
	// A null upcast keeps the search going down; stopping at i > 0 leaves body null when no other
	// rigid body exists.
	for (int i = objects.size() - 1; i > 0 && !body; --i)
		body = kxRigidBody::upcast(objects[i]);
	if (!body)
		return;

	if (body == pickedBody)
		removePickingConstraint();
	// Runs downwards, so that taking out entry i leaves the lower entries, still to be checked, in
	// place.
	for (int i = m_dynamicsWorld->getNumConstraints() - 1; i >= 0; --i)
	{
		kxTypedConstraint* constraint = m_dynamicsWorld->getConstraint(i);
		if (&constraint->getRigidBodyA() == body || &constraint->getRigidBodyB() == body)
		{
			m_dynamicsWorld->removeConstraint(constraint);
			delete constraint;
		}
	}

	m_dynamicsWorld->removeRigidBody(body);
	// The motion state is reached through the body, so it has to go first.
	delete body->getMotionState();
	delete body;
}
