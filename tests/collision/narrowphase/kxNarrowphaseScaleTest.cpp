// The closest-point queries of convex pairs against a certified
// double-precision reference, on one seeded set of random pairs of every kind
// built at scales 0.01 to 100: once with the margins scaled with the shapes
// (the same pair at every scale, so the answer must scale with it), once with
// the engine's default margins. Two paths answer: the GJK pair detector with
// the GJK-EPA penetration solver, and the convex-convex algorithm's query
// (closed forms for a sphere against a box or cylinder; GJK started from the
// pair's last axis, here a stale one from an unrelated pose).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collision/ConvexDistanceReference.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxCylinderShapeZ.h"

using namespace kxtest;

namespace
{
enum Kind
{
	BOX,
	SPHERE,
	CYLINDER
};

const double kScales[] = {0.01, 0.1, 1, 10, 100};
const int kPairsPerKind = 40;
// Distances must agree to this fraction of the pair's size; the normal to
// this angle (radians). Signs must agree wherever the reference is farther
// from zero than kSignFloor of the size (closer than that, single-precision
// poses cannot tell).
const double kDistanceTolerance = 1e-3;
const double kNormalTolerance = 0.03;
const double kSignFloor = 1e-5;
// Certified gap of the reference, as a fraction of the pair's size.
const double kReferenceGap = 1e-7;

struct Random
{
	uint64_t state;
	explicit Random(uint64_t seed) : state(seed) {}
	double uniform(double lo, double hi)
	{
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		return lo + (hi - lo) * double(state >> 11) / double(uint64_t(1) << 53);
	}
	Vec3d unitVector()
	{
		for (;;)
		{
			const Vec3d v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
			const double l2 = v.dot(v);
			if (l2 > 0.01 && l2 <= 1)
				return v * (1 / std::sqrt(l2));
		}
	}
};

// One shape of a pair at unit scale: kind, outer half extents (a cylinder's
// are radius, half height and radius again in its own axis order), the axis
// of a cylinder, and the margin the engine gives it at unit scale.
struct ShapeRecipe
{
	Kind kind;
	double half[3];
	int up;
	double unitMargin;

	std::unique_ptr<kxConvexShape> build(double scale, bool scaledMargin) const
	{
		const kxVector3 h(float(half[0] * scale), float(half[1] * scale), float(half[2] * scale));
		std::unique_ptr<kxConvexShape> shape;
		switch (kind)
		{
			case BOX:
				shape.reset(new kxBoxShape(h));
				break;
			case SPHERE:
				return std::unique_ptr<kxConvexShape>(new kxSphereShape(h.x()));
			default:
				if (up == 0)
					shape.reset(new kxCylinderShapeX(h));
				else if (up == 1)
					shape.reset(new kxCylinderShape(h));
				else
					shape.reset(new kxCylinderShapeZ(h));
				break;
		}
		if (scaledMargin)
			shape->setMargin(float(unitMargin * scale));
		return shape;
	}
	// Largest outer half extent.
	double size() const { return std::fmax(half[0], std::fmax(half[1], half[2])); }
};

ShapeRecipe makeShape(Kind kind, Random& random)
{
	ShapeRecipe recipe{kind, {random.uniform(0.1, 1.5), random.uniform(0.1, 1.5), random.uniform(0.1, 1.5)}, 1, 0};
	if (kind == CYLINDER)
	{
		recipe.up = int(random.uniform(0, 3));
		const int radial = recipe.up == 0 ? 1 : 0;
		for (int i = 0; i < 3; i++)
			if (i != recipe.up)
				recipe.half[i] = recipe.half[radial];
	}
	if (kind == SPHERE)
		recipe.half[1] = recipe.half[2] = recipe.half[0];
	// A thin plate or rod now and then.
	if (kind != SPHERE && random.uniform(0, 1) < 0.15)
		recipe.half[int(random.uniform(0, 3))] = random.uniform(0.005, 0.02);
	recipe.unitMargin = double(recipe.build(1, false)->getMargin());
	return recipe;
}

struct PairRecipe
{
	ShapeRecipe a, b;
	kxQuaternion rotationA, rotationB;
	Vec3d centreA, centreB;  // unit scale

	double size() const { return std::fmax(a.size(), b.size()); }
	kxTransform poseA(double scale) const { return pose(rotationA, centreA, scale); }
	kxTransform poseB(double scale) const { return pose(rotationB, centreB, scale); }
	static kxTransform pose(const kxQuaternion& q, const Vec3d& c, double scale)
	{
		return kxTransform(q, kxVector3(float(c.x * scale), float(c.y * scale), float(c.z * scale)));
	}
};

kxQuaternion randomRotation(Random& random)
{
	const Vec3d axis = random.unitVector();
	return kxQuaternion(kxVector3(float(axis.x), float(axis.y), float(axis.z)), float(random.uniform(-3.14, 3.14)));
}

// How far from its centre along the unit u a shape still contains centre + t u.
double insideReach(const ShapeRecipe& recipe, const kxConvexShape& shape, const kxTransform& pose, const Vec3d& u)
{
	const kxVector3 local = pose.getBasis().transpose() * kxVector3(float(u.x), float(u.y), float(u.z));
	const double l[3] = {std::fabs(double(local.x())), std::fabs(double(local.y())), std::fabs(double(local.z()))};
	const double m = double(shape.getMargin());
	if (recipe.kind == SPHERE)
		return m;
	double core[3];
	for (int i = 0; i < 3; i++)
		core[i] = recipe.half[i] - m;
	double reach = HUGE_VAL;
	if (recipe.kind == BOX)
	{
		for (int i = 0; i < 3; i++)
			if (l[i] > 0)
				reach = std::fmin(reach, core[i] / l[i]);
		return reach + m;
	}
	double radial = 0;
	for (int i = 0; i < 3; i++)
		if (i != recipe.up)
			radial += l[i] * l[i];
	radial = std::sqrt(radial);
	if (radial > 0)
		reach = core[recipe.up == 0 ? 1 : 0] / radial;
	if (l[recipe.up] > 0)
		reach = std::fmin(reach, core[recipe.up] / l[recipe.up]);
	return reach + m;
}

// Seeded pairs of one kind: a third just apart (up to 0.3 of the pair's
// size), a third overlapping (B's deepest point along the line of centres
// inside A), a third at random offsets up to the sum of the sizes.
std::vector<PairRecipe> makePairs(Kind kindA, Kind kindB)
{
	Random random(0xC0FFEEu + 97u * unsigned(kindA) + 13u * unsigned(kindB));
	std::vector<PairRecipe> pairs;
	for (int i = 0; i < kPairsPerKind; i++)
	{
		PairRecipe pair;
		const bool swap = random.uniform(0, 1) < 0.5;
		pair.a = makeShape(swap ? kindB : kindA, random);
		pair.b = makeShape(swap ? kindA : kindB, random);
		pair.rotationA = randomRotation(random);
		pair.rotationB = randomRotation(random);
		pair.centreA = {random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
		const Vec3d u = random.unitVector();
		const auto shapeA = pair.a.build(1, false);
		const auto shapeB = pair.b.build(1, false);
		const kxTransform poseA = pair.poseA(1);
		pair.centreB = pair.centreA;
		const ReferenceShape refA(*shapeA, poseA);
		const ReferenceShape refB(*shapeB, PairRecipe::pose(pair.rotationB, pair.centreA, 1));
		const double place = random.uniform(0, 1);
		Vec3d offset;
		switch (i % 3)
		{
			case 0:
			{
				const double reachA = (refA.support(u) - pair.centreA).dot(u) + refA.margin();
				const double reachB = (pair.centreA - refB.support(-u)).dot(u) + refB.margin();
				offset = u * (reachA + reachB + 0.3 * place * pair.size());
				break;
			}
			case 1:
			{
				const Vec3d deepestOfB = refB.support(-u) - u * refB.margin() - pair.centreA;
				offset = u * (insideReach(pair.a, *shapeA, poseA, u) * (1 - place)) - deepestOfB;
				break;
			}
			default:
				offset = u * (place * (pair.a.size() + pair.b.size()) * std::sqrt(3.0));
				break;
		}
		pair.centreB = pair.centreA + offset;
		pairs.push_back(pair);
	}
	return pairs;
}

struct Answer
{
	bool reported;
	double distance;
	Vec3d normal;
};

Answer gjkQuery(const kxConvexShape& a, const kxTransform& ta, const kxConvexShape& b, const kxTransform& tb)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxGjkPairDetector detector(&a, &b, &simplex, &epa);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = ta;
	input.m_transformB = tb;
	kxPointCollector out;
	detector.getClosestPoints(input, out, nullptr);
	return {out.m_hasResult, double(out.m_distance), toDouble(out.m_normalOnBInWorld)};
}

// The convex-convex algorithm's query, after one at the stale pose (B
// mirrored through A's centre and turned) has left its axis behind.
Answer pairQuery(const kxConvexShape& a, const kxTransform& ta, const kxConvexShape& b, const kxTransform& tb)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	const kxCollisionAlgorithmConstructionInfo ci;
	kxConvexConvexAlgorithm algorithm(nullptr, ci, nullptr, nullptr, &simplex, &epa, 0, 0);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = ta;
	input.m_transformB =
		kxTransform(tb.getRotation() * kxQuaternion(kxVector3(1, 0, 0), 2.0f), ta.getOrigin() * 2 - tb.getOrigin());
	kxPointCollector stale;
	algorithm.closestPoints(&a, &b, input, stale, nullptr);
	input.m_transformB = tb;
	kxPointCollector out;
	algorithm.closestPoints(&a, &b, input, out, nullptr);
	return {out.m_hasResult, double(out.m_distance), toDouble(out.m_normalOnBInWorld)};
}

// Tallies the answers of one kind at one scale against the reference.
struct Tally
{
	int queries = 0, wrongDistance = 0, wrongSign = 0, wrongNormal = 0, missing = 0, uncertified = 0;
	double worstError = 0;  // fraction of the pair's size
	std::string worstCase;

	void check(const Answer& answer, const ReferenceDistance& reference, const ReferenceShape& refA,
			   const ReferenceShape& refB, double size, const std::string& what)
	{
		queries++;
		if (!reference.certified)
		{
			uncertified++;
			return;
		}
		if (!answer.reported || !std::isfinite(answer.distance))
		{
			missing++;
			return;
		}
		const double error = std::fabs(answer.distance - reference.distance) / size;
		if (error > kDistanceTolerance)
			wrongDistance++;
		if (std::fabs(reference.distance) > kSignFloor * size && (answer.distance < 0) != (reference.distance < 0))
			wrongSign++;
		// A normal off the reference's is still right when it is (within
		// rounding) as good a direction: the pair has more than one.
		const double angle = angleBetween(answer.normal, reference.normal);
		const double along =
			-differenceSupport(refA, refB, -answer.normal.normalized()) - refA.margin() - refB.margin();
		if (angle > kNormalTolerance && reference.distance - along > kSignFloor * size)
			wrongNormal++;
		if (error > worstError)
		{
			worstError = error;
			std::ostringstream text;
			text << what << ": distance " << answer.distance << ", reference " << reference.distance;
			worstCase = text.str();
		}
	}
	bool clean() const { return !wrongDistance && !wrongSign && !wrongNormal && !missing && !uncertified; }
	std::string summary() const
	{
		std::ostringstream text;
		text << queries << " queries: " << wrongDistance << " distances off, " << wrongSign << " wrong signs, "
			 << wrongNormal << " normals off, " << missing << " missing, " << uncertified
			 << " references uncertified; worst error " << worstError << " of the size (" << worstCase << ")";
		return text.str();
	}
};

class kxNarrowphaseScale : public testing::TestWithParam<std::pair<Kind, Kind>>
{
};

TEST_P(kxNarrowphaseScale, SignedDistanceAndNormalMatchTheReferenceAtEveryScale)
{
	const std::vector<PairRecipe> pairs = makePairs(GetParam().first, GetParam().second);
	for (int scaledMargins = 1; scaledMargins >= 0; scaledMargins--)
		for (double scale : kScales)
		{
			Tally tally, pairTally;
			for (size_t i = 0; i < pairs.size(); i++)
			{
				const PairRecipe& pair = pairs[i];
				const auto a = pair.a.build(scale, scaledMargins);
				const auto b = pair.b.build(scale, scaledMargins);
				const kxTransform ta = pair.poseA(scale), tb = pair.poseB(scale);
				const double size = pair.size() * scale;
				const ReferenceShape refA(*a, ta), refB(*b, tb);
				const ReferenceDistance reference = referenceDistance(refA, refB, kReferenceGap * size);
				std::ostringstream what;
				what << "pair " << i << (scaledMargins ? " (scaled margins)" : " (default margins)");
				tally.check(gjkQuery(*a, ta, *b, tb), reference, refA, refB, size, what.str());
				pairTally.check(pairQuery(*a, ta, *b, tb), reference, refA, refB, size, what.str());
			}
			EXPECT_TRUE(tally.clean()) << "pair detector, scale " << scale
									   << (scaledMargins ? ", margins scaled" : ", default margins") << ": "
									   << tally.summary();
			EXPECT_TRUE(pairTally.clean())
				<< "convex-convex query, scale " << scale << (scaledMargins ? ", margins scaled" : ", default margins")
				<< ": " << pairTally.summary();
		}
}

std::string kindsName(const testing::TestParamInfo<std::pair<Kind, Kind>>& info)
{
	static const char* const names[] = {"Box", "Sphere", "Cylinder"};
	return std::string(names[info.param.first]) + names[info.param.second];
}

INSTANTIATE_TEST_SUITE_P(Kinds, kxNarrowphaseScale,
						 testing::Values(std::make_pair(BOX, BOX), std::make_pair(BOX, SPHERE),
										 std::make_pair(SPHERE, SPHERE), std::make_pair(SPHERE, CYLINDER),
										 std::make_pair(BOX, CYLINDER), std::make_pair(CYLINDER, CYLINDER)),
						 kindsName);
}  // namespace

namespace
{
// A thin plate (margin 0.001) with a small cylinder close above its face in
// random poses: the cores come within the distance at which GJK asks the
// penetration solver, which finds the thin margins apart and answers with
// the cores' closest points. Their normal is a world direction, whatever the
// plate's turn. (The distance, some 1e-3 here against coordinates of 1, is
// held to 1e-4 of the plate's size.)
TEST(kxNarrowphaseThinPlate, CylinderNearThePlateGetsTheWorldNormal)
{
	kxBoxShape plate(kxVector3(1, 0.01f, 1));
	plate.setMargin(0.001f);
	kxCylinderShape cylinder(kxVector3(0.1f, 0.15f, 0.1f));
	cylinder.setMargin(0.001f);
	Random random(0x97A7Eu);
	for (int i = 0; i < 200; i++)
	{
		const kxTransform platePose(randomRotation(random), kxVector3(1, 2, 3));
		const kxQuaternion q = randomRotation(random);
		// Lift the cylinder's lowest point to a few thousandths above the plate.
		const Vec3d up = toDouble(platePose.getBasis().getColumn(1));
		const ReferenceShape refPlate(plate, platePose);
		const Vec3d origin = toDouble(platePose.getOrigin()) +
							 toDouble(platePose.getBasis().getColumn(0)) * random.uniform(-0.8, 0.8) +
							 toDouble(platePose.getBasis().getColumn(2)) * random.uniform(-0.8, 0.8);
		const ReferenceShape atOrigin(cylinder,
									  kxTransform(q, kxVector3(float(origin.x), float(origin.y), float(origin.z))));
		const double lift = (refPlate.support(up) - origin).dot(up) + (origin - atOrigin.support(-up)).dot(up) +
							random.uniform(0.0005, 0.006);
		const Vec3d c = origin + up * lift;
		const kxTransform cylinderPose(q, kxVector3(float(c.x), float(c.y), float(c.z)));
		const ReferenceDistance reference = referenceDistance(refPlate, ReferenceShape(cylinder, cylinderPose), 1e-9);
		ASSERT_TRUE(reference.certified);
		const Answer answer = gjkQuery(plate, platePose, cylinder, cylinderPose);
		ASSERT_TRUE(answer.reported);
		EXPECT_NEAR(answer.distance, reference.distance, 1e-4) << "pose " << i;
		EXPECT_LT(angleBetween(answer.normal, reference.normal), kNormalTolerance) << "pose " << i;
	}
}

// Separated curved pairs at unit scale in random orientations, where GJK's
// answer is only as good as its termination: the distance to 1e-5, on both
// paths.
TEST(kxNarrowphaseCurved, SeparatedRotatedPairsConvergeToTheReferenceDistance)
{
	const double kCurvedTolerance = 1e-5;
	const std::pair<Kind, Kind> kinds[] = {{BOX, CYLINDER}, {CYLINDER, CYLINDER}, {SPHERE, CYLINDER}};
	for (const auto& kind : kinds)
	{
		Random random(0xCAFEu + 7u * unsigned(kind.first));
		for (int i = 0; i < 30; i++)
		{
			ShapeRecipe sa = makeShape(kind.first, random), sb = makeShape(kind.second, random);
			const auto a = sa.build(1, false), b = sb.build(1, false);
			const kxTransform ta(randomRotation(random), kxVector3(0.5f, -0.25f, 1));
			const kxQuaternion qB = randomRotation(random);
			const Vec3d u = random.unitVector();
			const ReferenceShape refA(*a, ta), refB0(*b, kxTransform(qB, ta.getOrigin()));
			const Vec3d centre = toDouble(ta.getOrigin());
			const double apart = (refA.support(u) - centre).dot(u) + refA.margin() +
								 (centre - refB0.support(-u)).dot(u) + refB0.margin() + random.uniform(0.05, 0.5);
			const Vec3d c = centre + u * apart;
			const kxTransform tb(qB, kxVector3(float(c.x), float(c.y), float(c.z)));
			const ReferenceShape refB(*b, tb);
			const ReferenceDistance reference = referenceDistance(refA, refB, 1e-9);
			ASSERT_TRUE(reference.certified);
			// The pair detector, and the convex-convex query after one at a stale pose.
			for (const Answer& answer : {gjkQuery(*a, ta, *b, tb), pairQuery(*a, ta, *b, tb)})
			{
				ASSERT_TRUE(answer.reported);
				EXPECT_NEAR(answer.distance, reference.distance, kCurvedTolerance)
					<< "kinds " << kind.first << kind.second << " pair " << i;
			}
		}
	}
}
}  // namespace

namespace
{
// A pair queried through kxGjkEpaSolver2::ClosestPoints with the memory it
// keeps from query to query, as the convex-convex algorithm keeps it, while
// the shapes move from apart to deep overlap and back and both turn by 1
// degree a step. Every answer is held to the certified reference: the
// distance of separated steps to 1e-5 (what GJK's termination promises), of
// overlapping ones to 1e-3 of the pair's size, the normal as in the scale
// test. A stale memory must never cost accuracy; the memory must also do its
// work: nearly every separated step starts from the last simplex, and the
// remembered hull answers overlapping steps of every kind (a hull that the
// motion has made too far from convex is rebuilt from scratch).
kxVector3 toFloat(const Vec3d& v) { return kxVector3(float(v.x), float(v.y), float(v.z)); }

TEST(kxNarrowphaseMotion, APairsMemoryKeepsEveryAnswerAtTheReference)
{
	const std::pair<Kind, Kind> kinds[] = {{BOX, CYLINDER}, {CYLINDER, CYLINDER}, {CYLINDER, BOX}};
	const int kPairs = 4;
	const int kSteps = 60;
	const double kTurn = 0.0175;
	const double kSeparatedTolerance = 1e-5;
	int allOverlapping = 0, allRemembered = 0;
	for (const auto& kind : kinds)
	{
		Random random(0x30710Bu + 11u * unsigned(kind.first) + unsigned(kind.second));
		int separatedSteps = 0, seededSteps = 0, overlappingSteps = 0, rememberedSteps = 0;
		for (int i = 0; i < kPairs; i++)
		{
			const ShapeRecipe sa = makeShape(kind.first, random), sb = makeShape(kind.second, random);
			const auto a = sa.build(1, false), b = sb.build(1, false);
			const double size = std::fmax(sa.size(), sb.size());
			const kxQuaternion qA = randomRotation(random), qB = randomRotation(random);
			const Vec3d u = random.unitVector();
			const Vec3d centre{0.5, -0.25, 1};
			const kxVector3 turnA = toFloat(random.unitVector()), turnB = toFloat(random.unitVector());
			kxGjkEpaSolver2::sPairMemory memory;
			for (int step = 0; step < kSteps; step++)
			{
				const kxTransform ta(qA * kxQuaternion(turnA, float(kTurn * step)), toFloat(centre));
				const kxTransform tb0(qB * kxQuaternion(turnB, float(kTurn * step)), toFloat(centre));
				// B's deepest point along -u goes from 0.3 outside A's surface
				// to 60 % of the way in and back.
				const ReferenceShape refA(*a, ta), refB0(*b, tb0);
				const double surface = (refA.support(u) - centre).dot(u) + refA.margin();
				const double deepest = (centre - refB0.support(-u)).dot(u) + refB0.margin();
				const double reach = insideReach(sa, *a, ta, u);
				const double phase = 1 - std::fabs(2.0 * step / (kSteps - 1) - 1);  // 0 .. 1 .. 0
				const double depth = -0.3 + (0.3 + 0.6 * reach) * phase;
				const Vec3d c = centre + u * (surface + deepest - depth);
				const kxTransform tb(tb0.getRotation(), toFloat(c));
				const ReferenceShape refB(*b, tb);
				const ReferenceDistance reference = referenceDistance(refA, refB, 1e-9);
				ASSERT_TRUE(reference.certified);

				const kxGjkEpaSolver2::sPairMemory before = memory;
				kxGjkEpaSolver2::sResults results;
				const kxGjkEpaSolver2::eClosestPoints answer =
					kxGjkEpaSolver2::ClosestPoints(a.get(), ta, b.get(), tb, 1e30f, memory, results);
				std::ostringstream what;
				what << "kinds " << kind.first << kind.second << " pair " << i << " step " << step;
				if (answer == kxGjkEpaSolver2::Unanswered)
					continue;  // the convex-convex algorithm asks the GJK pair detector then
				ASSERT_EQ(answer, kxGjkEpaSolver2::Reported) << what.str();
				const double distance = double(results.distance);
				const Vec3d normal = toDouble(ta.getBasis() * results.normal);
				if (reference.distance > 0)
				{
					separatedSteps++;
					seededSteps += before.seedCount > 0;
					EXPECT_NEAR(distance, reference.distance, kSeparatedTolerance) << what.str();
				}
				else
				{
					overlappingSteps++;
					// A hull answered from memory stays as it was.
					rememberedSteps += before.hull.nv > 0 && memory.hull.nv == before.hull.nv &&
									   // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bytes
									   std::memcmp(&before.hull, &memory.hull, sizeof(memory.hull)) == 0;
					EXPECT_NEAR(distance, reference.distance, kDistanceTolerance * size) << what.str();
				}
				const double along =
					-differenceSupport(refA, refB, -normal.normalized()) - refA.margin() - refB.margin();
				EXPECT_TRUE(angleBetween(normal, reference.normal) <= kNormalTolerance ||
							reference.distance - along <= kSignFloor * size)
					<< what.str() << ": normal off by " << angleBetween(normal, reference.normal);
			}
		}
		EXPECT_GT(seededSteps, separatedSteps * 9 / 10) << "kinds " << kind.first << kind.second;
		EXPECT_GT(rememberedSteps, 0) << "kinds " << kind.first << kind.second;
		allOverlapping += overlappingSteps;
		allRemembered += rememberedSteps;
	}
	EXPECT_GT(allRemembered, allOverlapping / 4);
}
}  // namespace
