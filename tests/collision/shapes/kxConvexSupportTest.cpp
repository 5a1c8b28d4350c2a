// Cross-checks of the convex shapes against independent descriptions of the
// same solids: every way of asking for a support point (virtual, the
// non-virtual fast paths, batched, the core support mapping in the shape's
// frame and placed in another) against brute force over sampled surface
// points, bounding boxes against the supports, inertia against numerical
// integration over the solid.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxConvexCoreSupport.h"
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
	pts.reserve(8);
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
	float margin;                 // the core grown by this is the outer solid
	float sampleTolerance;        // how far the samples may fall short of the true support
	bool outerIsSharpBox;         // support with margin is the corner of the grown box
};

std::vector<ShapeCase> shapeCases()
{
	std::vector<ShapeCase> cases;
	// The default margin 0.04, capped at a tenth of the smallest half extent
	// for the box; a sphere is a point grown by its radius.
	cases.push_back({"box", std::make_shared<kxBoxShape>(kxVector3(0.3f, 1.0f, 0.2f)),
					 boxCorners(kxVector3(0.28f, 0.98f, 0.18f)), 0.02f, 0, true});
	cases.push_back({"sphere", std::make_shared<kxSphereShape>(0.7f), {kxVector3(0, 0, 0)}, 0.7f, 0, false});
	cases.push_back({"cylinderY", std::make_shared<kxCylinderShape>(kxVector3(0.5f, 1.5f, 0.5f)),
					 cylinderRims(0.46f, 1.46f, 1), 0.04f, 2e-5f, false});
	cases.push_back({"cylinderX", std::make_shared<kxCylinderShapeX>(kxVector3(1.5f, 0.5f, 0.5f)),
					 cylinderRims(0.46f, 1.46f, 0), 0.04f, 2e-5f, false});
	cases.push_back({"cylinderZ", std::make_shared<kxCylinderShapeZ>(kxVector3(0.5f, 0.5f, 1.5f)),
					 cylinderRims(0.46f, 1.46f, 2), 0.04f, 2e-5f, false});
	const kxVector3 a(0.1f, -0.4f, 0.3f), b(1.2f, 0.2f, -0.5f), c(-0.3f, 0.9f, 0.6f);
	cases.push_back({"triangle", std::make_shared<kxTriangleShape>(a, b, c), {a, b, c}, 0.04f, 0, false});
	return cases;
}

// The core grown by the margin on every face: the box the corners span.
std::vector<kxVector3> grownBoxCorners(const std::vector<kxVector3>& corners, float m)
{
	std::vector<kxVector3> pts;
	pts.reserve(corners.size());
	for (const kxVector3& p : corners)
		pts.push_back(p + kxVector3(p.x() > 0 ? m : -m, p.y() > 0 ? m : -m, p.z() > 0 ? m : -m));
	return pts;
}
}  // namespace

TEST(kxConvexShape, EverySupportQueryGivesASupportPointOfItsSolid)
{
	// p is a support point of a convex solid with support function h in the
	// direction d exactly when p . d = h(d) and p . e <= h(e) for every e
	// (p lies in the solid). Each query is held to that against the sampled
	// solid: the core for the queries without margin, the core grown by the
	// margin for the others (with sharp corners for the box's own query, and
	// rounded by a ball for the non-virtual one, which grows every shape so).
	const std::vector<kxVector3> dirs = sampleDirections();
	std::vector<kxVector3> units;
	units.reserve(dirs.size());
	for (const kxVector3& d : dirs)
		units.push_back(d.normalized());
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		const kxConvexShape& shape = *c.shape;
		EXPECT_FLOAT_EQ(shape.getMargin(), c.margin);
		EXPECT_FLOAT_EQ(shape.getMarginNonVirtual(), c.margin);

		std::vector<kxVector3> batched(units.size(), kxVector3(9, 9, 9));
		shape.batchedUnitVectorGetSupportingVertexWithoutMargin(units.data(), batched.data(), int(units.size()));
		// The core support mapping, in the shape's frame and placed by turned
		// poses (its answers brought back into the shape's frame). A turned
		// frame's axes are unit only to rounding, so directions along them
		// keep a tiny part across them.
		const kxConvexCoreSupport local(&shape);
		const int kPoses = 8;
		std::vector<kxTransform> poses;
		std::vector<kxConvexCoreSupport> placed;
		for (int k = 0; k < kPoses; k++)
		{
			poses.push_back(
				kxTransform(kxQuaternion(kxVector3(0.3f, -0.8f, 0.5f + 0.1f * k).normalized(), 0.4f + 0.7f * k),
							kxVector3(4, -1, 2)));
			placed.push_back(kxConvexCoreSupport(&shape, poses.back()));
		}
		// All at once, from the opposite directions turned back by the sign.
		std::vector<kxVector3> opposite, placedAnswers(dirs.size());
		for (size_t i = 0; i < dirs.size(); i++)
			opposite.push_back(-(poses[i % kPoses].getBasis() * dirs[i]));
		for (size_t i = 0; i < dirs.size(); i++)
			placed[i % kPoses].supports(&opposite[i], kxScalar(-1), &placedAnswers[i], 1);

		// The three solids' support functions over the sample directions.
		const std::vector<kxVector3> sharp = grownBoxCorners(c.core, c.margin);
		std::vector<float> coreH, roundH, sharpH;
		for (const kxVector3& e : dirs)
		{
			coreH.push_back(maxDot(c.core, e));
			roundH.push_back(coreH.back() + c.margin * e.length());
			sharpH.push_back(maxDot(sharp, e));
		}
		struct Query
		{
			const char* name;
			std::function<kxVector3(size_t)> answer;  // the support point for dirs[i]
			const std::vector<float>& h;
			bool core;
		};
		const Query queries[] = {
			{"virtual, core", [&](size_t i) { return shape.localGetSupportingVertexWithoutMargin(dirs[i]); }, coreH,
			 true},
			{"non-virtual, core", [&](size_t i) { return shape.localGetSupportVertexWithoutMarginNonVirtual(dirs[i]); },
			 coreH, true},
			{"batched, core", [&](size_t i) { return batched[i]; }, coreH, true},
			{"core support, core", [&](size_t i) { return local(dirs[i]); }, coreH, true},
			{"placed core support, core",
			 [&](size_t i)
			 {
				 const kxTransform& pose = poses[(i + 1) % kPoses];
				 return pose.invXform(placed[(i + 1) % kPoses](pose.getBasis() * dirs[i]));
			 },
			 coreH, true},
			{"placed core supports at once, core",
			 [&](size_t i) { return poses[i % kPoses].invXform(placedAnswers[i]); }, coreH, true},
			{"virtual, with margin", [&](size_t i) { return shape.localGetSupportingVertex(dirs[i]); },
			 c.outerIsSharpBox ? sharpH : roundH, false},
			{"non-virtual, with margin", [&](size_t i) { return shape.localGetSupportVertexNonVirtual(dirs[i]); },
			 roundH, false},
		};
		const float tol = 1e-5f + 10 * c.sampleTolerance;  // per unit of |d|
		for (const Query& q : queries)
		{
			SCOPED_TRACE(q.name);
			const std::vector<float>& h = q.h;
			for (size_t i = 0; i < dirs.size(); i++)
			{
				const kxVector3 p = q.answer(i);
				EXPECT_NEAR(p.dot(dirs[i]), h[i], tol * dirs[i].length()) << "direction " << i;
				if (q.core)
				{
					EXPECT_EQ(p.w(), 0) << "direction " << i;
				}
				for (size_t k = 0; k < dirs.size(); k++)
					if (p.dot(dirs[k]) > h[k] + tol * dirs[k].length())
					{
						ADD_FAILURE() << "the answer for direction " << i << " lies outside along direction " << k;
						break;
					}
			}
		}
	}
}

TEST(kxConvexShape, CoreSupportInTheShapesFrameIsTheNonVirtualQueryBitForBit)
{
	// The core support mapping reads the shape once and answers inline, by
	// the same operations as the shape's own non-virtual query.
	for (const ShapeCase& c : shapeCases())
	{
		SCOPED_TRACE(c.name);
		const kxConvexCoreSupport support(c.shape.get());
		std::vector<kxVector3> dirs = sampleDirections();
		dirs.push_back(kxVector3(0, 0, 0));
		std::vector<kxVector3> all(dirs.size());
		support.supports(dirs.data(), kxScalar(1), all.data(), int(dirs.size()));
		for (size_t i = 0; i < dirs.size(); i++)
		{
			const kxVector3 expected = c.shape->localGetSupportVertexWithoutMarginNonVirtual(dirs[i]);
			for (const kxVector3& answer : {support(dirs[i]), all[i]})
				for (int k = 0; k < 4; k++)
					EXPECT_EQ(answer[k], expected[k]) << "direction " << i << ", component " << k;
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
	expectRelNear(inertia, integrateInertia([](const kxVector3&) { return true; }, kxVector3(0.3f, 1.0f, 0.2f), mass),
				  1e-3f);

	kxSphereShape sphere(0.7f);
	sphere.calculateLocalInertia(mass, inertia);
	expectRelNear(
		inertia,
		integrateInertia([](const kxVector3& p) { return p.length2() <= 0.49f; }, kxVector3(0.7f, 0.7f, 0.7f), mass),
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
		auto inside = [up](const kxVector3& p)
		{
			kxVector3 radial = p;
			radial[up] = 0;
			return radial.length2() <= 0.25f;
		};
		cylinders[up]->calculateLocalInertia(mass, inertia);
		expectRelNear(inertia, integrateInertia(inside, extent, mass), 1e-2f);
	}
}
