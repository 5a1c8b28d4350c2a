/*
 * Sends debug shapes straight to OpenGL in immediate mode, so the caller's current matrices and
 * state decide where and how they appear. The one-colour drawLine goes through the two-colour one,
 * and the sphere is built by glDrawSphereBands. The debug mode is just stored and handed back; no
 * drawing method here consults it.
 */
#include "app/GLDebugDrawer.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/GlSphereBands.h"

namespace
{
// Latitude bands and longitude segments of the solid sphere.
const int kSphereLatitudes = 5;
const int kSphereLongitudes = 5;
}  // namespace

GLDebugDrawer::GLDebugDrawer() : m_debugMode(0) {}

void GLDebugDrawer::drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& fromColor,
							 const kxVector3& toColor)
{
	glBegin(GL_LINES);
	glColor3f(fromColor.x(), fromColor.y(), fromColor.z());
	glVertex3f(from.x(), from.y(), from.z());
	glColor3f(toColor.x(), toColor.y(), toColor.z());
	glVertex3f(to.x(), to.y(), to.z());
	glEnd();
}

void GLDebugDrawer::drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& color)
{
	drawLine(from, to, color, color);
}

void GLDebugDrawer::drawSphere(const kxVector3& p, kxScalar radius, const kxVector3& color)
{
	glColor4f(color.x(), color.y(), color.z(), 1.f);
	glPushMatrix();
	// The band drawer is given no centre, so the matrix is moved to p and restored afterwards.
	glTranslatef(p.x(), p.y(), p.z());

	// Each strip runs from its lower latitude to its upper one.
	glDrawSphereBands(radius, kSphereLatitudes, kSphereLongitudes, false);
	glPopMatrix();
}

void GLDebugDrawer::drawTriangle(const kxVector3& a, const kxVector3& b, const kxVector3& c, const kxVector3& color,
								 kxScalar alpha)
{
	// The normal points to the side from which a, b, c run counter-clockwise: (0,0,0), (1,0,0),
	// (0,1,0) give (0,0,1).
	kxVector3 n = (b - a).cross(c - a);
	// A triangle with almost no area keeps its tiny normal, as normalizing would divide by a
	// length near zero.
	if (n.length2() > KX_EPSILON2)
		n.normalize();

	glBegin(GL_TRIANGLES);
	// Alpha has a visible effect only if the caller has enabled blending.
	glColor4f(color.x(), color.y(), color.z(), alpha);
	glNormal3f(n.x(), n.y(), n.z());
	glVertex3f(a.x(), a.y(), a.z());
	glVertex3f(b.x(), b.y(), b.z());
	glVertex3f(c.x(), c.y(), c.z());
	glEnd();
}

void GLDebugDrawer::drawContactPoint(const kxVector3& pointOnB, const kxVector3& normalOnB, kxScalar, int,
									 const kxVector3& color)
{
	// A contact at (2,0,0) with normal (0,1,0) gives a line to (2,1,0).
	const kxVector3 to = pointOnB + normalOnB;
	glBegin(GL_LINES);
	glColor4f(color.x(), color.y(), color.z(), 1.f);
	glVertex3f(pointOnB.x(), pointOnB.y(), pointOnB.z());
	glVertex3f(to.x(), to.y(), to.z());
	glEnd();
}

// The text is passed as an argument, not as the format, so percent signs in it print unchanged.
void GLDebugDrawer::reportErrorWarning(const char* warningString) { printf("%s\n", warningString); }

void GLDebugDrawer::draw3dText(const kxVector3& location, const char*)
{
	glRasterPos3f(location.x(), location.y(), location.z());
}

void GLDebugDrawer::setDebugMode(int debugMode) { m_debugMode = debugMode; }

void GLDebugDrawer::drawBox(const kxVector3&, const kxVector3&, const kxVector3& color, kxScalar alpha)
{
	// The colour stays current for later vertices that set none.
	glColor4f(color.x(), color.y(), color.z(), alpha);
}
