#include "app/GlutDemoApplication.h"

#include <GL/glut.h>

void GlutDemoApplication::updateModifierKeys()
{
	m_modifierKeys = 0;
	const int modifiers = glutGetModifiers();
	if (modifiers & (GLUT_ACTIVE_ALT | GLUT_ACTIVE_CTRL))
		m_modifierKeys |= DEMO_MODIFIER_CAMERA;
	if (modifiers & GLUT_ACTIVE_SHIFT)
		m_modifierKeys |= DEMO_MODIFIER_SHIFT;
}

void GlutDemoApplication::swapBuffers()
{
	glutSwapBuffers();
}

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
		default:
			break;
	}
	glutPostRedisplay();
}

void GlutDemoApplication::removeLastBody()
{
}
