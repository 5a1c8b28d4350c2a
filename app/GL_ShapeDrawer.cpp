#include "app/GL_ShapeDrawer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/GlDrawcallback.h"
#include "app/GlSphereBands.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCompoundShape.h"
#include "collision/shapes/kxConcaveShape.h"
#include "collision/shapes/kxConvexPolyhedron.h"
#include "collision/shapes/kxPolyhedralConvexShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxIDebugDraw.h"
#include "foundation/kxTransform.h"

namespace
{
// Checker texture: kCheckerSize texels square, squares of 2^kCheckerBit
// texels alternating between two grey levels.
const int kCheckerSize = 256;
const int kCheckerBit = 4;
const unsigned char kCheckerLight = 255;
const unsigned char kCheckerDark = 180;
// Planes of the object-linear texture coordinates s and t.
const GLfloat kPlaneX[4] = {1, 0, 0, 0};
const GLfloat kPlaneZ[4] = {0, 0, 1, 0};

// Cylinder tessellation.
const int kCylinderSlices = 15;
const int kCylinderLoops = 10;
const int kCylinderStacks = 10;
// Sphere tessellation of the solid sphere drawing.
const int kSphereLats = 10;
const int kSphereLongs = 10;

// Corner k of a box with half extents h: bit 0, 1, 2 of k clear means the
// positive x, y, z side.
kxVector3 boxCorner(const kxVector3& h, int k)
{
	return kxVector3((k & 1) ? -h.x() : h.x(), (k & 2) ? -h.y() : h.y(), (k & 4) ? -h.z() : h.z());
}

// The box's twelve triangles as corner numbers, counter-clockwise seen from
// outside.
const int kBoxTriangles[36] = {0, 1, 2, 3, 2, 1, 4, 0, 6, 6, 0, 2, 5, 1, 4, 4, 1, 0,
							   7, 3, 1, 7, 1, 5, 5, 4, 7, 7, 4, 6, 7, 2, 3, 7, 6, 2};

void glVertex(const kxVector3& v) { glVertex3f(v.x(), v.y(), v.z()); }

// A triangle given counter-clockwise seen from outside, with its outward flat normal.
void drawFlatTriangle(const kxVector3& a, const kxVector3& b, const kxVector3& c)
{
	kxVector3 normal = (b - a).cross(c - a);
	if (normal.length2() > KX_EPSILON * KX_EPSILON)
		normal.normalize();
	glNormal3f(normal.x(), normal.y(), normal.z());
	glVertex(a);
	glVertex(b);
	glVertex(c);
}

// Twelve edges of the box placed by the OpenGL matrix m, in world space.
void drawFastWireframeBox(const kxScalar* m, const kxVector3& halfExtents)
{
	const kxVector3 org(m[12], m[13], m[14]);
	const kxVector3 dx = kxVector3(m[0], m[1], m[2]) * halfExtents.x();
	const kxVector3 dy = kxVector3(m[4], m[5], m[6]) * halfExtents.y();
	const kxVector3 dz = kxVector3(m[8], m[9], m[10]) * halfExtents.z();

	glBegin(GL_LINE_LOOP);
	glVertex(org - dx - dy - dz);
	glVertex(org + dx - dy - dz);
	glVertex(org + dx + dy - dz);
	glVertex(org - dx + dy - dz);
	glVertex(org - dx + dy + dz);
	glVertex(org + dx + dy + dz);
	glVertex(org + dx - dy + dz);
	glVertex(org - dx - dy + dz);
	glEnd();
	glBegin(GL_LINES);
	glVertex(org + dx - dy - dz);
	glVertex(org + dx - dy + dz);
	glVertex(org + dx + dy - dz);
	glVertex(org + dx + dy + dz);
	glVertex(org - dx - dy - dz);
	glVertex(org - dx + dy - dz);
	glVertex(org - dx - dy + dz);
	glVertex(org - dx + dy + dz);
	glEnd();
}

void drawBox(const kxVector3& halfExtents)
{
	glBegin(GL_TRIANGLES);
	for (int t = 0; t < 36; t += 3)
		drawFlatTriangle(boxCorner(halfExtents, kBoxTriangles[t]), boxCorner(halfExtents, kBoxTriangles[t + 1]),
						 boxCorner(halfExtents, kBoxTriangles[t + 2]));
	glEnd();
}

// The faces of a polyhedron (a triangle list, counter-clockwise seen from outside).
void drawPolyhedron(const kxConvexPolyhedron& polyhedron)
{
	glBegin(GL_TRIANGLES);
	for (int t = 0; t + 2 < polyhedron.m_indices.size(); t += 3)
		drawFlatTriangle(polyhedron.m_vertices[polyhedron.m_indices[t]],
						 polyhedron.m_vertices[polyhedron.m_indices[t + 1]],
						 polyhedron.m_vertices[polyhedron.m_indices[t + 2]]);
	glEnd();
}

// Calls the drawer on every child of a compound, from the last to the first.
template <typename DrawChild>
void forEachCompoundChild(const kxCollisionShape* shape, DrawChild drawChild)
{
	const kxCompoundShape* compound = static_cast<const kxCompoundShape*>(shape);
	for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
	{
		kxScalar childMatrix[16];
		const kxTransform& childTransform = compound->getChildTransform(i);
		childTransform.getOpenGLMatrix(childMatrix);
		drawChild(childMatrix, childTransform, compound->getChildShape(i));
	}
}
}  // namespace

GL_ShapeDrawer::GL_ShapeDrawer()
	: m_texturehandle(0), m_textureenabled(false), m_textureinitialized(false), m_shadowCasters(0), m_scenePass(0)
{
}

GL_ShapeDrawer::~GL_ShapeDrawer()
{
	for (int i = 0; i < m_shapecaches.size(); ++i)
		delete m_shapecaches[i];
	m_shapecaches.clear();
	if (m_textureinitialized)
		glDeleteTextures(1, &m_texturehandle);
}

void GL_ShapeDrawer::takeCachesFrom(GL_ShapeDrawer& other)
{
	for (int i = 0; i < other.m_shapecaches.size(); ++i)
		m_shapecaches.push_back(other.m_shapecaches[i]);
	other.m_shapecaches.clear();
}

GL_ShapeDrawer::ShapeCache* GL_ShapeDrawer::cache(const kxConvexShape* shape)
{
	ShapeCache* sc = static_cast<ShapeCache*>(shape->getUserPointer());
	if (sc)
		return sc;

	sc = new ShapeCache(shape);
	sc->m_shapehull.buildHull(shape->getMargin());
	m_shapecaches.push_back(sc);
	// The user pointer is the application's; the drawer is the application's
	// part that uses it.
	const_cast<kxConvexShape*>(shape)->setUserPointer(sc);

	const int ni = sc->m_shapehull.numIndices();
	const int nv = sc->m_shapehull.numVertices();
	if (ni == 0)
		return sc;
	const unsigned int* indices = sc->m_shapehull.getIndexPointer();
	const kxVector3* points = sc->m_shapehull.getVertexPointer();

	sc->m_edges.reserve(ni);
	// Edge of each unordered vertex pair (lower index first), as its
	// position in the edge list plus one; 0 while unseen.
	kxAlignedObjectArray<int> edgeOfPair;
	edgeOfPair.resize(nv * nv, 0);

	for (int t = 0; t < ni; t += 3)
	{
		const unsigned int* ti = indices + t;
		kxVector3 nrm = (points[ti[1]] - points[ti[0]]).cross(points[ti[2]] - points[ti[0]]);
		if (nrm.length2() > KX_EPSILON * KX_EPSILON)
			nrm.normalize();
		// The triangle's edges along its winding: (i2, i0), (i0, i1), (i1, i2).
		for (int k = 0, prev = 2; k < 3; prev = k++)
		{
			const int a = int(ti[prev]);
			const int b = int(ti[k]);
			int& slot = edgeOfPair[a < b ? a * nv + b : b * nv + a];
			if (slot == 0)
			{
				ShapeCache::Edge& e = sc->m_edges.expand();
				e.n[0] = nrm;
				e.n[1] = -nrm;
				e.v[0] = a;
				e.v[1] = b;
				slot = sc->m_edges.size();
			}
			else
			{
				sc->m_edges[slot - 1].n[1] = nrm;
			}
		}
	}
	return sc;
}

void GL_ShapeDrawer::applyTextureAndColor(const kxVector3& color)
{
	if (m_textureenabled && !m_textureinitialized)
	{
		const int texelBytes = 3;
		unsigned char* image =
			static_cast<unsigned char*>(kxAlignedAlloc(size_t(kCheckerSize) * kCheckerSize * texelBytes, 16));
		unsigned char* texel = image;
		for (int y = 0; y < kCheckerSize; ++y)
		{
			const int rowBit = (y >> kCheckerBit) & 1;
			for (int x = 0; x < kCheckerSize; ++x, texel += texelBytes)
			{
				const unsigned char level = (rowBit != ((x >> kCheckerBit) & 1)) ? kCheckerLight : kCheckerDark;
				texel[0] = texel[1] = texel[2] = level;
			}
		}

		glGenTextures(1, &m_texturehandle);
		glBindTexture(GL_TEXTURE_2D, m_texturehandle);
		glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		// Magnification has no mipmap level to blend: linear is the closest
		// filter it accepts.
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		gluBuild2DMipmaps(GL_TEXTURE_2D, 3, kCheckerSize, kCheckerSize, GL_RGB, GL_UNSIGNED_BYTE, image);
		kxAlignedFree(image);
		m_textureinitialized = true;
	}

	// Other drawing (the overlay font) resets the texture matrix and the
	// coordinate generation, so both are set again for every shape.
	glMatrixMode(GL_TEXTURE);
	glLoadIdentity();
	glScalef(kTextureScale, kTextureScale, kTextureScale);
	glMatrixMode(GL_MODELVIEW);
	glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
	glTexGenfv(GL_S, GL_OBJECT_PLANE, kPlaneX);
	glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
	glTexGenfv(GL_T, GL_OBJECT_PLANE, kPlaneZ);
	glEnable(GL_TEXTURE_GEN_S);
	glEnable(GL_TEXTURE_GEN_T);
	glEnable(GL_TEXTURE_GEN_R);

	glEnable(GL_COLOR_MATERIAL);
	if (m_textureenabled)
	{
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, m_texturehandle);
	}
	else
	{
		glDisable(GL_TEXTURE_2D);
	}
	glColor3f(color.x(), color.y(), color.z());
}

void GL_ShapeDrawer::drawHull(const kxConvexShape* shape)
{
	const ShapeCache* sc = cache(shape);
	const kxShapeHull& hull = sc->m_shapehull;
	if (hull.numTriangles() == 0)
		return;
	const unsigned int* idx = hull.getIndexPointer();
	const kxVector3* vtx = hull.getVertexPointer();
	glBegin(GL_TRIANGLES);
	for (int t = 0; t < hull.numIndices(); t += 3)
		drawFlatTriangle(vtx[idx[t]], vtx[idx[t + 1]], vtx[idx[t + 2]]);
	glEnd();
}

void GL_ShapeDrawer::drawConcaveTriangles(const kxCollisionShape* shape, bool wireframe, const kxVector3& aabbMin,
										  const kxVector3& aabbMax)
{
	GlDrawcallback drawCallback;
	drawCallback.m_wireframe = wireframe;
	static_cast<const kxConcaveShape*>(shape)->processAllTriangles(&drawCallback, aabbMin, aabbMax);
}

void GL_ShapeDrawer::drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color, int debugMode,
								const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax)
{
	const int shapeType = shape->getShapeType();
	if (shapeType == SHAPE_BOX && (debugMode & kxIDebugDraw::FAST_WIREFRAME))
	{
		drawFastWireframeBox(m, static_cast<const kxBoxShape*>(shape)->getHalfExtentsWithMargin());
		return;
	}

	glPushMatrix();
	glMultMatrixf(m);

	if (shape->isCompound())
	{
		forEachCompoundChild(shape, [&](kxScalar* childMatrix, const kxTransform&, const kxCollisionShape* child)
							 { drawOpenGL(childMatrix, child, color, debugMode, worldBoundsMin, worldBoundsMax); });
		glPopMatrix();
		return;
	}

	applyTextureAndColor(color);

	if ((debugMode & kxIDebugDraw::DRAW_WIREFRAME) == 0 && shape->isConvex())
	{
		if (shapeType == SHAPE_BOX)
		{
			drawBox(static_cast<const kxBoxShape*>(shape)->getHalfExtentsWithMargin());
		}
		else if (shapeType == SHAPE_SPHERE)
		{
			// The whole sphere is margin.
			drawSphere(shape->getMargin(), kSphereLats, kSphereLongs);
		}
		else
		{
			const kxConvexPolyhedron* polyhedron =
				shape->isPolyhedral() ? static_cast<const kxPolyhedralConvexShape*>(shape)->getConvexPolyhedron()
									  : nullptr;
			if (polyhedron)
				drawPolyhedron(*polyhedron);
			else
				drawHull(static_cast<const kxConvexShape*>(shape));
		}
	}

	glNormal3f(0, 1, 0);
	if (debugMode == kxIDebugDraw::DRAW_FEATURES_TEXT && shape->isPolyhedral())
		glColor3f(1, 1, 1);

	if (shape->isConcave() && !shape->isInfinite())
		drawConcaveTriangles(shape, (debugMode & kxIDebugDraw::DRAW_WIREFRAME) != 0, worldBoundsMin, worldBoundsMax);

	glPopMatrix();
}

void GL_ShapeDrawer::drawShadow(kxScalar* m, const kxVector3& extrusion, const kxCollisionShape* shape,
								const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax)
{
	glPushMatrix();
	glMultMatrixf(m);

	if (shape->isCompound())
	{
		forEachCompoundChild(
			shape,
			[&](kxScalar* childMatrix, const kxTransform& childTransform, const kxCollisionShape* child)
			{
				// v * basis = basis^T * v: the light direction in the child's frame.
				drawShadow(childMatrix, extrusion * childTransform.getBasis(), child, worldBoundsMin, worldBoundsMax);
			});
	}
	else if (shape->isConvex())
	{
		++m_shadowCasters;
		const ShapeCache* sc = cache(static_cast<const kxConvexShape*>(shape));
		const kxVector3* vertices = sc->m_shapehull.getVertexPointer();
		glBegin(GL_QUADS);
		for (int i = 0; i < sc->m_edges.size(); ++i)
		{
			const ShapeCache::Edge& edge = sc->m_edges[i];
			const kxScalar d0 = edge.n[0].dot(extrusion);
			const kxScalar d1 = edge.n[1].dot(extrusion);
			// Silhouette: one side faces the light, the other away from it.
			if (d0 * d1 < 0)
			{
				// Wind the side quad so that it faces out of the volume.
				const int q = d0 < 0 ? 1 : 0;
				const kxVector3& a = vertices[edge.v[q]];
				const kxVector3& b = vertices[edge.v[1 - q]];
				glVertex(a);
				glVertex(b);
				glVertex(b + extrusion);
				glVertex(a + extrusion);
			}
		}
		glEnd();
	}
	else if (shape->isConcave())
	{
		++m_shadowCasters;
		drawConcaveTriangles(shape, false, worldBoundsMin, worldBoundsMax);
	}

	glPopMatrix();
}

void GL_ShapeDrawer::drawCylinder(float radius, float halfHeight, int upAxis)
{
	glPushMatrix();
	switch (upAxis)
	{
		case 0:
			glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
			break;
		case 1:
			glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
			break;
		default:
			break;
	}
	glTranslatef(0.0f, 0.0f, -halfHeight);

	GLUquadricObj* quadObj = gluNewQuadric();
	gluQuadricDrawStyle(quadObj, GLU_FILL);
	gluQuadricNormals(quadObj, GLU_SMOOTH);

	// A GLU disk faces +z: the bottom cap is turned over to face outwards.
	glPushMatrix();
	glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
	gluDisk(quadObj, 0, radius, kCylinderSlices, kCylinderLoops);
	glPopMatrix();
	gluCylinder(quadObj, radius, radius, 2.0f * halfHeight, kCylinderSlices, kCylinderStacks);
	glTranslatef(0.0f, 0.0f, 2.0f * halfHeight);
	gluDisk(quadObj, 0, radius, kCylinderSlices, kCylinderLoops);

	glPopMatrix();
	gluDeleteQuadric(quadObj);
}

void GL_ShapeDrawer::drawSphere(kxScalar r, int lats, int longs) { glDrawSphereBands(r, lats, longs, true); }
