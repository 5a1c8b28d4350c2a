// Cross-checks of the convex shapes against independent descriptions of the
// same solids: support points against brute force over sampled surface
// points, fast paths against the virtual queries, bounding boxes against the
// supports, inertia against numerical integration over the solid.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxCylinderShapeZ.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "foundation/kxQuaternion.h"

namespace
{
// Directions spread over the sphere (a spiral), some of them not unit length,
// plus the axes and diagonals where ties happen.
std::vector<kxVector3> sampleDirections()
{
	std::vector<kxVector3> dirs;
	const int n = 200;
	for (int i = 0; i < n; i++)
	{
		const float z = 1.0f - 2.0f * (i + 0.5f) / n;
		const float r = std::sqrt(1.0f - z * z);
		const float phi = 2.399963f * i;  // golden angle
		const float scale = 0.25f + float(i % 5);
		dirs.push_back(kxVector3(r * std::cos(phi), r * std::sin(phi), z) * scale);
	}
	for (int axis = 0; axis < 3; axis++)
		for (float s : {-1.0f, 1.0f})
		{
			kxVector3 d(0, 0, 0);
			d[axis] = s;
			dirs.push_back(d);
		}
	dirs.push_back(kxVector3(1, 1, 1));
	dirs.push_back(kxVector3(-1, 1, -1));
	return dirs;
}

// Core solids described directly, as point samples of their surface.
std::vector<kxVector3> boxCorners(const kxVector3& h)
{
	std::vector<kxVector3> pts;
	for (int i = 0; i < 8; i++)
		pts.push_back(kxVector3(i & 1 ? -h.x() : h.x(), i & 2 ? -h.y() : h.y(), i & 4 ? -h.z() : h.z()));
	return pts;
}

std::vector<kxVector3> cylinderRims(float radius, float halfHeight, int upAxis)
{
	const int radial1 = upAxis == 0 ? 1 : 0;
	const int radial2 = upAxis == 2 ? 1 : 2;
	std::vector<kxVector3> pts;
	for (int i = 0; i < 3600; i++)
	{
		const float a = 2.0f * KX_PI * i / 3600;
		for (float s : {-1.0f, 1.0f})
		{
			kxVector3 p(0, 0, 0);
			p[radial1] = radius * std::cos(a);
			p[radial2] = radius * std::sin(a);
			p[upAxis] = s * halfHeight;
			pts.push_back(p);
		}
	}
	return pts;
}

float maxDot(const std::vector<kxVector3>& pts, const kxVector3& d)
{
	float best = -1e30f;
	for (const kxVector3& p : pts)
		best = std::max(best, p.dot(d));
	return best;
}

struct ShapeCase
{
	const char* name;
	std::shared_ptr<kxConvexShape> shape;
	std::vector<kxVector3> core;  // surface samples of the core solid
	float sampleTolerance;        // how far the samples may fall short of the true support
	bool outerIsSharpBox;         // support with margin is the corner of the grown box
};

std::vector<ShapeCase> shapeCases()
{
	std::vector<ShapeCase> cases;
	cases.push_back({"box", std::make_shared<kxBoxShape>(kxVector3(0.3f, 1.0f, 0.2f)),
					 boxCorners(kxVector3(0.28f, 0.98f, 0.18f)), 0, true});
	cases.push_back({"sphere", std::make_shared<kxSphereShape>(0.7f), {kxVector3(0, 0, 0)}, 0, false});
	cases.push_back({"cylinderY", std::make_shared<kxCylinderShape>(kxVector3(0.5f, 1.5f, 0.5f)),
					 cylinderRims(0.46f, 1.46f, 1), 2e-5f, false});
	cases.push_back({"cylinderX", std::make_shared<kxCylinderShapeX>(kxVector3(1.5f, 0.5f, 0.5f)),
					 cylinderRims(0.46f, 1.46f, 0), 2e-5f, false});
	cases.push_back({"cylinderZ", std::make_shared<kxCylinderShapeZ>(kxVector3(0.5f, 0.5f, 1.5f)),
					 cylinderRims(0.46f, 1.46f, 2), 2e-5f, false});
	const kxVector3 a(0.1f, -0.4f, 0.3f), b(1.2f, 0.2f, -0.5f), c(-0.3f, 0.9f, 0.6f);
	cases.push_back({"triangle", std::make_shared<kxTriangleShape>(a, b, c), {a, b, c}, 0, false});
	return cases;
}
}  // namespace

TEST(kxConvexShape, SupportPointsAreExtremeOverTheSampledSolid)
{
	const std::vector<kxVector3> dirs = sampleDirections();
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		const kxScalar m = c.shape->getMargin();
		for (const kxVector3& d : dirs)
		{
			const kxVector3 core = c.shape->localGetSupportingVertexWithoutMargin(d);
			const float best = maxDot(c.core, d);
			const float tol = 1e-5f * d.length() + c.sampleTolerance * d.length();
			EXPECT_GE(core.dot(d), best - tol);
			// The core support lies on the core solid: no sample is farther out.
			EXPECT_LE(core.dot(d), best + tol + c.sampleTolerance * 10 * d.length());
			EXPECT_EQ(core.w(), 0);

			const kxVector3 outer = c.shape->localGetSupportingVertex(d);
			const kxVector3 n = d.normalized();
			if (c.outerIsSharpBox)
			{
				// The box grown by the margin on every face.
				for (const kxVector3& p : c.core)
					EXPECT_GE(outer.dot(d), (p + kxVector3(p.x() > 0 ? m : -m, p.y() > 0 ? m : -m,
														  p.z() > 0 ? m : -m)).dot(d) - tol);
				EXPECT_NEAR((outer - core).length(), std::sqrt(3.0f) * m, 1e-5f);
			}
			else
			{
				// Core grown by a ball of radius m: the support moves by m along d.
				EXPECT_NEAR((outer - (core + n * m)).length(), 0.0f, 1e-5f);
			}
		}
	}
}

TEST(kxConvexShape, BatchedSupportsMatchTheSingleQueries)
{
	const std::vector<kxVector3> raw = sampleDirections();
	std::vector<kxVector3> dirs;
	for (const kxVector3& d : raw)
		dirs.push_back(d.normalized());
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		std::vector<kxVector3> out(dirs.size(), kxVector3(9, 9, 9));
		c.shape->batchedUnitVectorGetSupportingVertexWithoutMargin(dirs.data(), out.data(), int(dirs.size()));
		for (size_t i = 0; i < dirs.size(); i++)
			EXPECT_EQ(out[i], c.shape->localGetSupportingVertexWithoutMargin(dirs[i])) << i;
	}
}

TEST(kxConvexShape, FastPathsAnswerLikeTheVirtualQueries)
{
	const std::vector<kxVector3> dirs = sampleDirections();
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.shape->getMarginNonVirtual(), c.shape->getMargin());
		for (const kxVector3& d : dirs)
		{
			EXPECT_EQ(c.shape->localGetSupportVertexWithoutMarginNonVirtual(d),
					  c.shape->localGetSupportingVertexWithoutMargin(d));
			const kxVector3 n = d.normalized();
			// With margin: the core support pushed out by the margin along the
			// unit direction, which is the virtual answer except for the box corner.
			const kxVector3 rounded = c.shape->localGetSupportingVertexWithoutMargin(n) + n * c.shape->getMargin();
			EXPECT_NEAR((c.shape->localGetSupportVertexNonVirtual(d) - rounded).length(), 0, 1e-6f);
			if (!c.outerIsSharpBox)
			{
				EXPECT_NEAR((c.shape->localGetSupportVertexNonVirtual(d) - c.shape->localGetSupportingVertex(d)).length(),
							0, 1e-5f);
			}
		}
	}
}

TEST(kxConvexShape, BoundingBoxesEncloseEverySupportPoint)
{
	const std::vector<kxVector3> dirs = sampleDirections();
	const kxTransform t(kxQuaternion(kxVector3(1, 2, -1), 0.8f), kxVector3(3, -1, 2));
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		kxVector3 aabbMin, aabbMax;
		c.shape->getAabb(t, aabbMin, aabbMax);
		kxVector3 tightMin(1e30f, 1e30f, 1e30f), tightMax(-1e30f, -1e30f, -1e30f);
		for (const kxVector3& d : dirs)
		{
			const kxVector3 p = t(c.shape->localGetSupportingVertex(d));
			tightMin.setMin(p);
			tightMax.setMax(p);
		}
		for (int i = 0; i < 3; i++)
		{
			EXPECT_LE(aabbMin[i], tightMin[i] + 1e-5f);
			EXPECT_GE(aabbMax[i], tightMax[i] - 1e-5f);
		}
		// Along each world axis the box is tight for the box and the sphere;
		// the triangle's path adds the margin a second time. (A turned
		// cylinder gets the box of its turned bounding box, which is larger.)
		const std::string name = c.name;
		if (name.compare(0, 8, "cylinder") == 0)
			continue;
		const float slack = name == "triangle" ? c.shape->getMargin() : 0.0f;
		for (int i = 0; i < 3; i++)
		{
			kxVector3 axis(0, 0, 0);
			axis[i] = 1;
			const kxVector3 localAxis = axis * t.getBasis();
			EXPECT_NEAR(aabbMax[i], t(c.shape->localGetSupportingVertex(localAxis))[i] + slack, 1e-5f);
			EXPECT_NEAR(aabbMin[i], t(c.shape->localGetSupportingVertex(-localAxis))[i] - slack, 1e-5f);
		}
	}
}

namespace
{
// Inertia diagonal of a uniform solid of the given mass, by the midpoint rule
// over a grid on the box [-extent, extent].
kxVector3 integrateInertia(const std::function<bool(const kxVector3&)>& inside, const kxVector3& extent, float mass)
{
	const int n = 90;
	double sum[3] = {0, 0, 0};
	long count = 0;
	for (int i = 0; i < n; i++)
		for (int j = 0; j < n; j++)
			for (int k = 0; k < n; k++)
			{
				const kxVector3 p(extent.x() * (2.0f * (i + 0.5f) / n - 1), extent.y() * (2.0f * (j + 0.5f) / n - 1),
								  extent.z() * (2.0f * (k + 0.5f) / n - 1));
				if (!inside(p))
					continue;
				count++;
				sum[0] += double(p.y()) * p.y() + double(p.z()) * p.z();
				sum[1] += double(p.x()) * p.x() + double(p.z()) * p.z();
				sum[2] += double(p.x()) * p.x() + double(p.y()) * p.y();
			}
	return kxVector3(float(mass * sum[0] / count), float(mass * sum[1] / count), float(mass * sum[2] / count));
}

void expectRelNear(const kxVector3& a, const kxVector3& b, float rel)
{
	for (int i = 0; i < 3; i++)
		EXPECT_NEAR(a[i], b[i], rel * std::fabs(b[i])) << "axis " << i;
}
}  // namespace

TEST(kxConvexShape, InertiaMatchesIntegrationOverTheSolid)
{
	const float mass = 2.5f;
	kxVector3 inertia;

	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	box.calculateLocalInertia(mass, inertia);
	expectRelNear(inertia,
				  integrateInertia([](const kxVector3&) { return true; }, kxVector3(0.3f, 1.0f, 0.2f), mass), 1e-3f);

	kxSphereShape sphere(0.7f);
	sphere.calculateLocalInertia(mass, inertia);
	expectRelNear(inertia,
				  integrateInertia([](const kxVector3& p) { return p.length2() <= 0.49f; }, kxVector3(0.7f, 0.7f, 0.7f),
								   mass),
				  1e-2f);

	// Radius 0.5 and half height 1.5 along each axis in turn.
	kxCylinderShape cy(kxVector3(0.5f, 1.5f, 0.5f));
	kxCylinderShapeX cx(kxVector3(1.5f, 0.5f, 0.5f));
	kxCylinderShapeZ cz(kxVector3(0.5f, 0.5f, 1.5f));
	const kxCylinderShape* cylinders[3] = {&cx, &cy, &cz};
	for (int up = 0; up < 3; up++)
	{
		SCOPED_TRACE(up);
		kxVector3 extent(0.5f, 0.5f, 0.5f);
		extent[up] = 1.5f;
		auto inside = [up](const kxVector3& p) {
			kxVector3 radial = p;
			radial[up] = 0;
			return radial.length2() <= 0.25f;
		};
		cylinders[up]->calculateLocalInertia(mass, inertia);
		expectRelNear(inertia, integrateInertia(inside, extent, mass), 1e-2f);
	}
}
