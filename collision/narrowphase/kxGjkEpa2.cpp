#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/narrowphase/kxConvexPairScale.h"
#include "collision/narrowphase/kxFinitePose.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "foundation/kxAssert.h"

#include <new>

namespace gjkepa2_impl
{
// Scalar triple product a . (b x c): six times the signed volume of the tetrahedron (0, a, b, c).
static inline kxScalar det(const kxVector3& a, const kxVector3& b, const kxVector3& c) { return a.dot(b.cross(c)); }

// The plane distance of a face whose vertices span no plane, while a
// rebuilt hull is being repaired.
static const kxScalar kNoPlane = -KX_LARGE_FLOAT;

// Whether a point at s along a face's normal from its plane, the normal of
// squared length nn not normalised, lies more than t (not negative) below
// or above the plane: s / |n| against t, compared squared, with no square
// root.
static inline bool belowPlane(kxScalar s, kxScalar nn, kxScalar t) { return s < kxScalar(0) && s * s > t * t * nn; }
static inline bool abovePlane(kxScalar s, kxScalar nn, kxScalar t) { return s > kxScalar(0) && s * s > t * t * nn; }

// Successor and second successor of an index modulo 3.
static const U kNext3[] = {1, 2, 0};
static const U kNextNext3[] = {2, 0, 1};

// Grows gjk's simplex by the support point along dir, then along -dir; true
// as soon as the grown simplex encloses the origin, otherwise the simplex is
// left as it was.
static bool encloseAlongEitherSign(GJK& gjk, const kxVector3& dir)
{
	gjk.appendvertice(*gjk.m_simplex, dir);
	if (gjk.EncloseOrigin())
		return true;
	gjk.removevertice(*gjk.m_simplex);
	gjk.appendvertice(*gjk.m_simplex, -dir);
	if (gjk.EncloseOrigin())
		return true;
	gjk.removevertice(*gjk.m_simplex);
	return false;
}

MinkowskiDiff::MinkowskiDiff() : m_enableMargin(false), m_scale(kxScalar(1))
{
	m_shapes[0] = nullptr;
	m_shapes[1] = nullptr;
	m_margins[0] = m_margins[1] = kxScalar(0);
	m_shapeMargins[0] = m_shapeMargins[1] = kxScalar(0);
}

void MinkowskiDiff::EnableMargin(bool enable)
{
	for (U i = 0; i < 2; ++i)
		m_shapeMargins[i] = m_shapes[i]->getMarginNonVirtual();
	UseMargins(enable);
	m_core0 = kxConvexCoreSupport(m_shapes[0]);
	m_core1 = kxConvexCoreSupport(m_shapes[1], m_toshape0);
}

void MinkowskiDiff::Supports(const kxVector3* d, kxVector3* ws, kxVector3* as, U n) const
{
	m_core0.supports(d, kxScalar(1), as, int(n));
	m_core1.supports(d, kxScalar(-1), ws, int(n));
	for (U i = 0; i < n; ++i)
	{
		as[i] += d[i] * m_margins[0];
		ws[i] = as[i] - (ws[i] - d[i] * m_margins[1]);
	}
}

// ---------------------------------------------------------------- GJK

GJK::GJK() { Initialize(); }

void GJK::Initialize()
{
	m_ray.setZero();
	m_nfree = 0;
	m_status = Failed;
	m_current = 0;
	m_distance = kxScalar(0);
	m_simplex = nullptr;
	m_shape = nullptr;
	m_accuracy = GJK_ACCURACY;
	m_duplicated = GJK_DUPLICATED_EPS;
	for (U i = 0; i < 2; i++)
		m_simplices[i].rank = 0;
}

void GJK::removevertice(sSimplex& simplex)
{
	KX_ASSERT(simplex.rank > 0 && m_nfree < 4);
	m_free[m_nfree++] = simplex.c[--simplex.rank];
}

GJK::sSV* GJK::takeVertex(sSimplex& simplex)
{
	// Every store vertex is either free or in the current simplex.
	KX_ASSERT(m_nfree > 0 && simplex.rank < 4 && m_nfree + simplex.rank == 4);
	simplex.p[simplex.rank] = kxScalar(0);
	simplex.c[simplex.rank] = m_free[--m_nfree];
	return simplex.c[simplex.rank++];
}

void GJK::appendvertice(sSimplex& simplex, const kxVector3& v) { getsupport(v, *takeVertex(simplex)); }

GJK::eStatus GJK::Evaluate(const MinkowskiDiff& shapearg, const kxVector3& guess)
{
	sProgress progress;
	begin(shapearg, guess, progress);
	U iterations = 0;
	do
	{
		if (!iterate(progress))
			break;
		m_status = ((++iterations) < GJK_MAX_ITERATIONS) ? m_status : Failed;
	} while (m_status == Valid);
	return finish();
}

void GJK::begin(const MinkowskiDiff& shapearg, const kxVector3& guess, sProgress& progress)
{
	m_free[0] = &m_store[0];
	m_free[1] = &m_store[1];
	m_free[2] = &m_store[2];
	m_free[3] = &m_store[3];
	m_nfree = 4;
	m_current = 0;
	m_status = Valid;
	m_shape = &shapearg;
	m_distance = kxScalar(0);

	// First vertex: against the guess, or along +x when there is none.
	m_simplices[0].rank = 0;
	m_ray = guess;
	const kxScalar sqrl = m_ray.length2();
	appendvertice(m_simplices[0], sqrl > kxScalar(0) ? -m_ray : kxVector3(kxScalar(1), kxScalar(0), kxScalar(0)));
	m_simplices[0].p[0] = kxScalar(1);
	m_ray = m_simplices[0].c[0]->w;
	progress.alpha = kxScalar(0);
	progress.clastw = 0;
	for (U i = 0; i < 4; ++i)
		progress.lastw[i] = m_ray;
}

bool GJK::beginFrom(const MinkowskiDiff& shapearg, const kxVector3* directions, U count, sProgress& progress)
{
	KX_ASSERT(count >= 1 && count <= 3);
	for (U i = 0; i < 4; ++i)
		m_free[i] = &m_store[i];
	m_nfree = 4;
	m_current = 0;
	m_status = Valid;
	m_shape = &shapearg;
	m_distance = kxScalar(0);
	sSimplex& cs = m_simplices[0];
	cs.rank = 0;
	for (U i = 0; i < count; ++i)
		getsupportUnit(directions[i], *takeVertex(cs));
	if (count == 1)
	{
		cs.p[0] = kxScalar(1);
		m_ray = cs.c[0]->w;
	}
	else
	{
		kxScalar weights[4];
		U mask = 0;
		if (projectorigin(cs, weights, mask) < kxScalar(0))
			return false;
		keep(weights, mask);
	}
	// Only the vertices kept count as seen: a support repeating one of
	// them means no progress is left, one repeating a vertex dropped here
	// does not.
	const sSimplex& kept = m_simplices[m_current];
	progress.alpha = kxScalar(0);
	progress.clastw = 0;
	for (U i = 0; i < 4; ++i)
		progress.lastw[i] = kept.c[i < kept.rank ? i : 0]->w;
	return true;
}

bool GJK::beginInside(const MinkowskiDiff& shapearg, const kxVector3* d, const kxVector3* a, const kxVector3* b,
					  U count)
{
	KX_ASSERT(count >= 1 && count <= 4);
	for (U i = 0; i < 4; ++i)
		m_free[i] = &m_store[i];
	m_nfree = 4;
	m_current = 0;
	m_shape = &shapearg;
	m_status = Inside;
	m_distance = kxScalar(0);
	m_ray.setZero();
	sSimplex& simplex = m_simplices[0];
	simplex.rank = 0;
	for (U i = 0; i < count; ++i)
	{
		sSV* v = m_free[--m_nfree];
		v->d = d[i];
		v->a = a[i];
		v->w = a[i] - b[i];
		simplex.c[simplex.rank] = v;
		simplex.p[simplex.rank++] = kxScalar(1) / kxScalar(count);
	}
	m_simplex = &simplex;
	if (!EncloseOrigin())
		return false;
	kxScalar weights[4];
	U mask = 0;
	return projectorigin(simplex, weights, mask) == kxScalar(0) && mask == 15;
}

bool GJK::iterate(sProgress& progress)
{
	sSimplex& cs = m_simplices[m_current];

	const kxScalar rl = m_ray.length();
	if (rl < GJK_MIN_DISTANCE * m_shape->m_scale)
	{
		m_status = Inside;
		return false;
	}

	getsupportAlong(-m_ray, m_ray * (kxScalar(-1) / rl), *takeVertex(cs));
	const kxVector3& w = cs.c[cs.rank - 1]->w;
	if (!madeProgress(w, rl, progress))
	{
		removevertice(m_simplices[m_current]);
		return false;
	}

	kxScalar weights[4];
	U mask = 0;
	const kxScalar sqdist = projectorigin(cs, weights, mask);
	if (sqdist < kxScalar(0))
	{
		removevertice(m_simplices[m_current]);
		return false;
	}

	keep(weights, mask);
	return true;
}

void GJK::keep(const kxScalar* weights, U mask)
{
	// The vertices that span the closest point go to the other simplex.
	sSimplex& cs = m_simplices[m_current];
	m_current = 1 - m_current;
	sSimplex& ns = m_simplices[m_current];
	ns.rank = 0;
	m_ray.setZero();
	for (U i = 0, ni = cs.rank; i < ni; ++i)
	{
		if (mask & (1 << i))
		{
			ns.c[ns.rank] = cs.c[i];
			ns.p[ns.rank++] = weights[i];
			m_ray += cs.c[i]->w * weights[i];
		}
		else
		{
			m_free[m_nfree++] = cs.c[i];
		}
	}
	if (mask == 15)
		m_status = Inside;
}

bool GJK::madeProgress(const kxVector3& w, kxScalar rl, sProgress& progress)
{
	// A support point seen in the last four steps means no progress.
	const kxScalar duplicated = m_duplicated * m_shape->m_scale * m_shape->m_scale;
	for (U i = 0; i < 4; ++i)
	{
		if ((w - progress.lastw[i]).length2() < duplicated)
			return false;
	}
	progress.clastw = (progress.clastw + 1) & 3;
	progress.lastw[progress.clastw] = w;

	// Lower bound alpha of the distance against the upper bound rl.
	const kxScalar omega = m_ray.dot(w) / rl;
	progress.alpha = kxMax(omega, progress.alpha);
	return ((rl - progress.alpha) - (m_accuracy * rl)) > kxScalar(0);
}

kxScalar GJK::projectorigin(const sSimplex& simplex, kxScalar* w, U& m)
{
	switch (simplex.rank)
	{
		case 2:
			return projectorigin(simplex.c[0]->w, simplex.c[1]->w, w, m);
		case 3:
			return projectorigin(simplex.c[0]->w, simplex.c[1]->w, simplex.c[2]->w, w, m);
		case 4:
			return projectorigin(simplex.c[0]->w, simplex.c[1]->w, simplex.c[2]->w, simplex.c[3]->w, w, m);
	}
	return kxScalar(-1);
}

GJK::eStatus GJK::finish()
{
	m_simplex = &m_simplices[m_current];
	switch (m_status)
	{
		case Valid:
			m_distance = m_ray.length();
			break;
		case Inside:
			m_distance = kxScalar(0);
			break;
		default:
			break;
	}
	return m_status;
}

bool GJK::EncloseOrigin()
{
	switch (m_simplex->rank)
	{
		case 1:
		{
			for (U i = 0; i < 3; ++i)
			{
				kxVector3 axis(kxScalar(0), kxScalar(0), kxScalar(0));
				axis[i] = kxScalar(1);
				if (encloseAlongEitherSign(*this, axis))
					return true;
			}
			break;
		}
		case 2:
		{
			const kxVector3 d = m_simplex->c[1]->w - m_simplex->c[0]->w;
			for (U i = 0; i < 3; ++i)
			{
				kxVector3 axis(kxScalar(0), kxScalar(0), kxScalar(0));
				axis[i] = kxScalar(1);
				const kxVector3 p = d.cross(axis);
				if (p.length2() > kxScalar(0) && encloseAlongEitherSign(*this, p))
					return true;
			}
			break;
		}
		case 3:
		{
			const kxVector3 n =
				(m_simplex->c[1]->w - m_simplex->c[0]->w).cross(m_simplex->c[2]->w - m_simplex->c[0]->w);
			if (n.length2() > kxScalar(0) && encloseAlongEitherSign(*this, n))
				return true;
			break;
		}
		case 4:
		{
			if (kxFabs(det(m_simplex->c[0]->w - m_simplex->c[3]->w, m_simplex->c[1]->w - m_simplex->c[3]->w,
						   m_simplex->c[2]->w - m_simplex->c[3]->w)) > kxScalar(0))
				return true;
			break;
		}
	}
	return false;
}

kxScalar GJK::projectorigin(const kxVector3& a, const kxVector3& b, kxScalar* w, U& m)
{
	const kxVector3 d = b - a;
	const kxScalar l = d.length2();
	if (l > GJK_SIMPLEX2_EPS)
	{
		const kxScalar t = -a.dot(d) / l;
		if (t >= kxScalar(1))
		{
			w[0] = kxScalar(0);
			w[1] = kxScalar(1);
			m = 2;
			return b.length2();
		}
		if (t <= kxScalar(0))
		{
			w[0] = kxScalar(1);
			w[1] = kxScalar(0);
			m = 1;
			return a.length2();
		}
		w[0] = kxScalar(1) - t;
		w[1] = t;
		m = 3;
		return (a + d * t).length2();
	}
	return kxScalar(-1);
}

kxScalar GJK::projectorigin(const kxVector3& a, const kxVector3& b, const kxVector3& c, kxScalar* w, U& m)
{
	const kxVector3* vt[] = {&a, &b, &c};
	const kxVector3 dl[] = {a - b, b - c, c - a};
	const kxVector3 n = dl[0].cross(dl[1]);
	const kxScalar l = n.length2();
	if (l > GJK_SIMPLEX3_EPS)
	{
		kxScalar mindist = kxScalar(-1);
		kxScalar subw[2] = {kxScalar(0), kxScalar(0)};
		U subm = 0;
		// The origin lies outside edge i: the closest point is on that edge.
		for (U i = 0; i < 3; ++i)
		{
			if (vt[i]->dot(dl[i].cross(n)) > kxScalar(0))
			{
				const U j = kNext3[i];
				const kxScalar subd = projectorigin(*vt[i], *vt[j], subw, subm);
				if (mindist < kxScalar(0) || subd < mindist)
				{
					mindist = subd;
					m = static_cast<U>(((subm & 1) ? 1 << i : 0) + ((subm & 2) ? 1 << j : 0));
					w[i] = subw[0];
					w[j] = subw[1];
					w[kNext3[j]] = kxScalar(0);
				}
			}
		}
		if (mindist < kxScalar(0))
		{
			// Inside all three edges: project onto the plane; weights from the
			// signed areas of the sub-triangles opposite each vertex (n is
			// twice the triangle's area along its normal).
			const kxScalar d = a.dot(n);
			const kxVector3 p = n * (d / l);
			mindist = p.length2();
			m = 7;
			w[0] = n.dot((b - p).cross(c - p)) / l;
			w[1] = n.dot((c - p).cross(a - p)) / l;
			w[2] = kxScalar(1) - (w[0] + w[1]);
		}
		return mindist;
	}
	return kxScalar(-1);
}

kxScalar GJK::projectorigin(const kxVector3& a, const kxVector3& b, const kxVector3& c, const kxVector3& d, kxScalar* w,
							U& m)
{
	const kxVector3* vt[] = {&a, &b, &c, &d};
	const kxVector3 dl[] = {a - d, b - d, c - d};
	const kxScalar vl = det(dl[0], dl[1], dl[2]);
	// The orientation test rejects a tetrahedron that the origin cannot see correctly.
	const bool ng = (vl * a.dot((b - c).cross(a - b))) <= kxScalar(0);
	if (ng && kxFabs(vl) > GJK_SIMPLEX4_EPS)
	{
		kxScalar mindist = kxScalar(-1);
		kxScalar subw[3] = {kxScalar(0), kxScalar(0), kxScalar(0)};
		U subm = 0;
		for (U i = 0; i < 3; ++i)
		{
			const U j = kNext3[i];
			const kxScalar s = vl * d.dot(dl[i].cross(dl[j]));
			if (s > kxScalar(0))
			{
				const kxScalar subd = projectorigin(*vt[i], *vt[j], d, subw, subm);
				if (mindist < kxScalar(0) || subd < mindist)
				{
					mindist = subd;
					m = static_cast<U>((subm & 1 ? 1 << i : 0) + (subm & 2 ? 1 << j : 0) + (subm & 4 ? 8 : 0));
					w[i] = subw[0];
					w[j] = subw[1];
					w[kNext3[j]] = kxScalar(0);
					w[3] = subw[2];
				}
			}
		}
		if (mindist < kxScalar(0))
		{
			// Origin inside: volume coordinates.
			mindist = kxScalar(0);
			m = 15;
			w[0] = det(c, b, d) / vl;
			w[1] = det(a, c, d) / vl;
			w[2] = det(b, a, d) / vl;
			w[3] = kxScalar(1) - (w[0] + w[1] + w[2]);
		}
		return mindist;
	}
	return kxScalar(-1);
}

// ---------------------------------------------------------------- EPA

EPA::EPA() { Initialize(); }

void EPA::bind(sFace* fa, U ea, sFace* fb, U eb)
{
	KX_ASSERT(fa && fb && ea < 3 && eb < 3);
	fa->e[ea] = static_cast<U1>(eb);
	fa->f[ea] = fb;
	fb->e[eb] = static_cast<U1>(ea);
	fb->f[eb] = fa;
}

void EPA::addToHull(sFace* face)
{
	KX_ASSERT(m_nhull < EPA_MAX_FACES);
	face->slot = static_cast<U1>(m_nhull);
	m_hull[m_nhull] = face;
	m_hullDistance2[m_nhull++] = squaredDistance(*face);
}

void EPA::giveBack(sFace* face)
{
	// The last face of the hull takes the freed slot.
	KX_ASSERT(m_nhull > 0 && m_hull[face->slot] == face);
	const U slot = face->slot;
	sFace* last = m_hull[--m_nhull];
	m_hull[slot] = last;
	m_hullDistance2[slot] = m_hullDistance2[m_nhull];
	last->slot = static_cast<U1>(slot);
	m_stock[m_nstock++] = face;
}

void EPA::Initialize()
{
	m_status = Failed;
	m_normal.setZero();
	m_depth = kxScalar(0);
	m_upperDepth = KX_LARGE_FLOAT;
	m_upperVertex = nullptr;
	m_faceAnswers = true;
	m_scale = kxScalar(1);
	m_nextsv = 0;
	m_nextface = 0;
	m_nhull = 0;
	m_nstock = 0;
	m_result.rank = 0;
}

EPA::sSV* EPA::newvertex()
{
	KX_ASSERT(m_nextsv < EPA_MAX_VERTICES);
	return new (m_svStorage + sizeof(sSV) * m_nextsv++) sSV;
}

EPA::sFace* EPA::takeFace()
{
	// Faces given back first, then the store's unused ones.
	if (m_nstock > 0)
		return m_stock[--m_nstock];
	if (m_nextface < EPA_MAX_FACES)
		return new (m_faceStorage + sizeof(sFace) * m_nextface++) sFace;
	m_status = OutOfFaces;
	return nullptr;
}

// The plane of the triangle (a, b, c) as an EPA face keeps it: the normal
// (b - a) x (c - a), not normalised, its squared length, and the plane's
// distance from the origin times that length (the origin lies inside the
// hull, so no plane passes it); false when the doubled area is not above
// minimumArea. Normalising only the faces an expansion looks at saves a
// square root and a division on every other face it makes.
static inline bool planeOf(const kxVector3& a, const kxVector3& b, const kxVector3& c, kxScalar minimumArea,
						   EPA::sFace& face)
{
	face.n = (b - a).cross(c - a);
	face.nn = face.n.length2();
	if (!(face.nn > minimumArea * minimumArea))
		return false;
	face.d = a.dot(face.n);
	return true;
}

// The mark of a face whose vertices span no plane.
static inline void clearPlane(EPA::sFace& face)
{
	face.n.setZero();
	face.nn = kxScalar(1);
	face.d = kNoPlane;
}

bool EPA::setPlane(sFace* face) const
{
	return planeOf(face->c[0]->w, face->c[1]->w, face->c[2]->w, EPA_ACCURACY * m_scale * m_scale, *face);
}

void EPA::markPlane(sFace* face) const
{
	if (!setPlane(face))
		clearPlane(*face);
}

kxScalar EPA::squaredDistance(const sFace& face) { return face.d * face.d / face.nn; }

void EPA::unitPlane(const sFace& face, kxVector3& normal, kxScalar& distance)
{
	const kxScalar l = kxSqrt(face.nn);
	normal = face.n / l;
	distance = face.d / l;
}

EPA::sFace* EPA::newface(sSV* a, sSV* b, sSV* c, bool forced)
{
	sFace* face = takeFace();
	if (!face)
		return nullptr;
	face->pass = 0;
	face->c[0] = a;
	face->c[1] = b;
	face->c[2] = c;
	if (setPlane(face))
	{
		if (forced || !belowPlane(face->d, face->nn, EPA_PLANE_EPS * m_scale))
		{
			addToHull(face);
			return face;
		}
		m_status = NonConvex;
	}
	else
	{
		m_status = Degenerated;
	}
	m_stock[m_nstock++] = face;
	return nullptr;
}

EPA::sFace* EPA::findbest() const
{
	// Only asked while the hull is a closed polytope.
	KX_ASSERT(m_nhull > 0);
	U best = 0;
	kxScalar mind = m_hullDistance2[0];
	for (U i = 1; i < m_nhull; ++i)
	{
		if (m_hullDistance2[i] < mind)
		{
			best = i;
			mind = m_hullDistance2[i];
		}
	}
	return m_hull[best];
}

bool EPA::expand(U pass, sSV* w, sFace* f, U e, sHorizon& horizon)
{
	// Every face of a closed hull has a neighbour across each edge.
	KX_ASSERT(f && e < 3);
	if (f->pass == pass)
		return false;
	const U e1 = kNext3[e];
	if (belowPlane(f->n.dot(w->w) - f->d, f->nn, EPA_PLANE_EPS * m_scale))
	{
		// w is below this face: the face stays and edge e joins the horizon.
		sFace* nf = newface(f->c[e1], f->c[e], w, false);
		if (nf)
		{
			bind(nf, 0, f, e);
			if (horizon.cf)
				bind(horizon.cf, 1, nf, 2);
			else
				horizon.ff = nf;
			horizon.cf = nf;
			++horizon.nf;
			return true;
		}
		return false;
	}
	// The face is visible from w: remove it and continue across its other edges.
	const U e2 = kNextNext3[e];
	f->pass = static_cast<U1>(pass);
	if (expand(pass, w, f->f[e1], f->e[e1], horizon) && expand(pass, w, f->f[e2], f->e[e2], horizon))
	{
		giveBack(f);
		return true;
	}
	return false;
}

EPA::eStatus EPA::Evaluate(GJK& gjk, const kxVector3& guess)
{
	GJK::sSimplex& simplex = *gjk.m_simplex;
	m_scale = gjk.m_shape->m_scale;
	sFace* tetra[4];
	if (simplex.rank > 1 && gjk.EncloseOrigin() && buildTetrahedron(simplex, tetra))
	{
		result(expandHull(gjk, tetra));
		return m_status;
	}
	return fallBack(simplex, guess);
}

void EPA::result(const sFace& outer)
{
	// An expansion that measured no support distance leaves only the face.
	kxVector3 normal;
	kxScalar distance;
	unitPlane(outer, normal, distance);
	const bool face = m_status == AccuracyReached ? m_faceAnswers
												  : !m_upperVertex || m_upperDepth - distance <= EPA_ACCURACY * m_scale;
	if (face)
		resultFromFace(outer);
	else
		resultFromUpperBound();
}

bool EPA::buildTetrahedron(GJK::sSimplex& simplex, sFace* tetra[4])
{
	while (m_nhull > 0)
		giveBack(m_hull[m_nhull - 1]);
	m_status = Valid;
	m_nextsv = 0;

	// Orient the tetrahedron so that the faces below wind outwards.
	if (det(simplex.c[0]->w - simplex.c[3]->w, simplex.c[1]->w - simplex.c[3]->w, simplex.c[2]->w - simplex.c[3]->w) <
		kxScalar(0))
	{
		kxSwap(simplex.c[0], simplex.c[1]);
		kxSwap(simplex.p[0], simplex.p[1]);
	}

	tetra[0] = newface(simplex.c[0], simplex.c[1], simplex.c[2], true);
	tetra[1] = newface(simplex.c[1], simplex.c[0], simplex.c[3], true);
	tetra[2] = newface(simplex.c[2], simplex.c[1], simplex.c[3], true);
	tetra[3] = newface(simplex.c[0], simplex.c[2], simplex.c[3], true);
	return m_nhull == 4;
}

EPA::sFace EPA::expandHull(GJK& gjk, sFace* tetra[4])
{
	// A hull of exactly four faces means all four were made.
	KX_ASSERT(tetra[0] && tetra[1] && tetra[2] && tetra[3]);
	m_upperDepth = KX_LARGE_FLOAT;
	m_upperVertex = nullptr;
	bind(tetra[0], 0, tetra[1], 0);
	bind(tetra[0], 1, tetra[2], 0);
	bind(tetra[0], 2, tetra[3], 0);
	bind(tetra[1], 1, tetra[3], 2);
	bind(tetra[1], 2, tetra[2], 1);
	bind(tetra[2], 2, tetra[3], 1);
	m_status = Valid;
	KX_VALIDATE(validHull());
	return expandFrom(gjk, findbest());
}

EPA::sFace EPA::expandFrom(GJK& gjk, sFace* best)
{
	// best is the closest face; a failed expansion leaves it as it was (it
	// goes back to the stock only once its replacements are made).
	const kxScalar accuracy = EPA_ACCURACY * m_scale;
	U pass = 0;
	for (U iterations = 0; iterations < EPA_MAX_ITERATIONS; ++iterations)
	{
		KX_ASSERT(m_nhull + m_nstock == m_nextface);
		if (m_nextsv >= EPA_MAX_VERTICES)
		{
			m_status = OutOfVertices;
			break;
		}
		sHorizon horizon;
		sSV* w = newvertex();
		bool valid = true;
		best->pass = static_cast<U1>(++pass);
		kxVector3 normal;
		kxScalar distance;
		unitPlane(*best, normal, distance);
		gjk.getsupportUnit(normal, *w);
		const kxScalar support = normal.dot(w->w);
		if (support < m_upperDepth)
		{
			m_upperDepth = support;
			m_upperVertex = w;
		}
		// The depth lies between the closest face and every support
		// distance met. Done once the support along the face's own normal
		// is within the accuracy of the face (the face answers), or the
		// lowest support distance met is (its direction answers: the face's
		// normal may be a poorer direction then).
		m_faceAnswers = support - distance <= accuracy;
		if (m_faceAnswers || m_upperDepth - distance <= accuracy)
		{
			m_status = AccuracyReached;
			break;
		}
		for (U j = 0; j < 3 && valid; ++j)
			valid &= expand(pass, w, best->f[j], best->e[j], horizon);
		if (!(valid && horizon.nf >= 3))
		{
			m_status = InvalidHull;
			break;
		}
		// Close the ring of new faces and move on to the closest face.
		bind(horizon.cf, 1, horizon.ff, 2);
		giveBack(best);
		best = findbest();
	}
	// A failed expansion leaves an open hull; otherwise it is closed.
	KX_VALIDATE(m_status == InvalidHull || validHull());
	return *best;
}

EPA::eStatus EPA::EvaluateRemembered(GJK& gjk, const sHullMemory& memory)
{
	m_scale = gjk.m_shape->m_scale;
	if (!rebuild(gjk, memory))
	{
		m_status = Failed;
		return m_status;
	}
	m_status = Valid;
	if (const sFace* best = answersAsRebuilt(gjk))
	{
		m_status = AccuracyReached;
		result(*best);
		return m_status;
	}
	if (!makeConvex(memory))
	{
		m_status = Failed;
		return m_status;
	}
	result(expandFrom(gjk, findbest()));
	return m_status;
}

const EPA::sFace* EPA::answersAsRebuilt(const GJK& gjk)
{
	// Every face's plane with the origin strictly inside: the closed
	// surface then winds around the origin, so the ray from the origin
	// towards the difference's closest boundary point crosses some face at
	// a point of the difference (a mean of support points), no farther out
	// than that boundary point: the closest plane bounds the depth from
	// below whether the surface is convex or not. With the support along
	// its normal within the accuracy, it answers as the expansion's first
	// step would, and the convexity repairs are not needed.
	for (U j = 0; j < m_nhull; ++j)
		if (!(m_hull[j]->d > kxScalar(0)))
			return nullptr;
	const sFace* best = findbest();
	kxVector3 normal;
	kxScalar distance;
	unitPlane(*best, normal, distance);
	sSV* w = newvertex();
	gjk.getsupportUnit(normal, *w);
	const kxScalar support = normal.dot(w->w);
	if (support < m_upperDepth)
	{
		m_upperDepth = support;
		m_upperVertex = w;
	}
	const kxScalar accuracy = EPA_ACCURACY * m_scale;
	m_faceAnswers = support - distance <= accuracy;
	return m_faceAnswers || m_upperDepth - distance <= accuracy ? best : nullptr;
}

bool EPA::makeConvex(const sHullMemory& memory)
{
	if (!flipReflexEdges(2 * memory.nf))
		return false;
	// With every edge convex, every face around the origin makes the hull
	// the convex hull of its vertices, inside the difference: its closest
	// face bounds the depth from below.
	const kxScalar tolerance = EPA_PLANE_EPS * m_scale;
	for (U j = 0; j < m_nhull; ++j)
	{
		const sFace* face = m_hull[j];
		if (belowPlane(face->d, face->nn, tolerance))
			return false;
		m_hullDistance2[j] = squaredDistance(*face);
	}
	KX_VALIDATE(validHull());
	return true;
}

bool EPA::rebuild(const GJK& gjk, const sHullMemory& memory)
{
	KX_ASSERT(memory.nv <= HULL_MEMORY_VERTICES && memory.nf <= HULL_MEMORY_FACES);
	while (m_nhull > 0)
		giveBack(m_hull[m_nhull - 1]);
	m_status = Valid;
	m_nextsv = 0;
	if (memory.nv < 4 || memory.nf != 2 * memory.nv - 4)
		return false;
	// The supports along the remembered directions, all at once; every
	// support distance is an upper bound of the depth.
	kxVector3 d[HULL_MEMORY_VERTICES], w[HULL_MEMORY_VERTICES], a[HULL_MEMORY_VERTICES];
	for (U i = 0; i < memory.nv; ++i)
		d[i].setValue(memory.d[i][0], memory.d[i][1], memory.d[i][2]);
	gjk.m_shape->Supports(d, w, a, memory.nv);
	m_upperDepth = KX_LARGE_FLOAT;
	m_upperVertex = nullptr;
	sSV* vertices[HULL_MEMORY_VERTICES];
	for (U i = 0; i < memory.nv; ++i)
	{
		sSV* v = vertices[i] = newvertex();
		v->d = d[i];
		v->w = w[i];
		v->a = a[i];
		const kxScalar support = d[i].dot(w[i]);
		if (support < m_upperDepth)
		{
			m_upperDepth = support;
			m_upperVertex = v;
		}
	}
	// The faces in the remembered order (face j takes slot j) and their
	// links; a face left without a plane is flipped away below or fails
	// the check at the end.
	// The planes come from the support points side by side here, in one
	// loop without calls, so that the square roots and divisions of
	// successive faces overlap.
	const kxScalar minimumArea = EPA_ACCURACY * m_scale * m_scale;
	for (U j = 0; j < memory.nf; ++j)
	{
		sFace* face = takeFace();
		KX_ASSERT(face);
		face->pass = 0;
		const U1* v = memory.v[j];
		for (U k = 0; k < 3; ++k)
			face->c[k] = vertices[v[k]];
		if (!planeOf(w[v[0]], w[v[1]], w[v[2]], minimumArea, *face))
			clearPlane(*face);
		addToHull(face);
	}
	for (U j = 0; j < memory.nf; ++j)
	{
		sFace* face = m_hull[j];
		for (U k = 0; k < 3; ++k)
		{
			face->f[k] = m_hull[memory.f[j][k]];
			face->e[k] = static_cast<U1>((memory.e[j] >> (2 * k)) & 3);
		}
	}
	KX_VALIDATE(validHull());
	return true;
}

inline bool EPA::reflex(const sFace* f, U e) const
{
	// For the four vertices of two faces, the far vertex of either lies
	// above the other's plane exactly when the edge between them is reflex;
	// the second face decides when the first has no plane.
	const sFace* g = f->f[e];
	if (f->d == kNoPlane)
	{
		if (g->d == kNoPlane)
			return true;
		// The same edge seen from the neighbour: its index there.
		e = f->e[e];
		f = g;
		g = f->f[e];
	}
	const sSV* beyond = g->c[kNextNext3[f->e[e]]];
	return abovePlane(f->n.dot(beyond->w) - f->d, f->nn, EPA_PLANE_EPS * m_scale);
}

bool EPA::flipReflexEdges(U maxFlips)
{
	// Every edge is looked at once, and a flip brings the four edges around
	// it back to be looked at. For vertices in convex position the edge a
	// flip makes is convex; when it is not, or the flips run out, the hull
	// cannot be repaired.
	struct sEdge
	{
		sFace* face;
		U edge;
	};
	sEdge pending[4 * 2 * HULL_MEMORY_FACES];
	U count = 0;
	U flips = 0;
	for (U j = 0; j < m_nhull; ++j)
		for (U k = 0; k < 3; ++k)
			if (m_hull[j] < m_hull[j]->f[k] && reflex(m_hull[j], k))
				pending[count++] = {m_hull[j], k};
	while (count > 0)
	{
		const sEdge edge = pending[--count];
		if (!reflex(edge.face, edge.edge))
			continue;
		if (count + 4 > sizeof(pending) / sizeof(pending[0]) || ++flips > maxFlips || !flip(edge.face, edge.edge))
			return false;
		sFace* f = edge.face;
		if (reflex(f, 1))
			return false;
		sFace* g = f->f[1];
		pending[count++] = {f, 0};
		pending[count++] = {f, 2};
		pending[count++] = {g, 0};
		pending[count++] = {g, 1};
	}
	return true;
}

bool EPA::flip(sFace* f, U e)
{
	// f = (a, b, c) with edge e from a to b, g = (b, a, d) across it. The
	// quadrilateral a d b c is split along c d instead: f = (a, d, c),
	// g = (d, b, c), linked to the four outer neighbours.
	sFace* g = f->f[e];
	const U ge = f->e[e];
	sSV* a = f->c[e];
	sSV* b = f->c[kNext3[e]];
	sSV* c = f->c[kNextNext3[e]];
	sSV* d = g->c[kNextNext3[ge]];
	if (c == d)
		return false;
	// The new edge must not exist already: no face around c holds d.
	const sFace* around = f;
	U at = kNextNext3[e];  // c's index in the current face; its edge from c leads on
	for (U steps = 0;; ++steps)
	{
		const U next = around->e[at];
		around = around->f[at];
		at = kNext3[next];
		if (around == f)
			break;
		if (steps > HULL_MEMORY_FACES || around->c[0] == d || around->c[1] == d || around->c[2] == d)
			return false;
	}
	sFace* bc = f->f[kNext3[e]];
	const U bce = f->e[kNext3[e]];
	sFace* ca = f->f[kNextNext3[e]];
	const U cae = f->e[kNextNext3[e]];
	sFace* ad = g->f[kNext3[ge]];
	const U ade = g->e[kNext3[ge]];
	sFace* db = g->f[kNextNext3[ge]];
	const U dbe = g->e[kNextNext3[ge]];
	f->c[0] = a;
	f->c[1] = d;
	f->c[2] = c;
	g->c[0] = d;
	g->c[1] = b;
	g->c[2] = c;
	bind(f, 0, ad, ade);
	bind(f, 1, g, 2);
	bind(f, 2, ca, cae);
	bind(g, 0, db, dbe);
	bind(g, 1, bc, bce);
	markPlane(f);
	markPlane(g);
	return true;
}

void EPA::remember(const GJK& gjk, sHullMemory& memory) const
{
	memory.nv = 0;
	memory.nf = 0;
	if (m_nhull > HULL_MEMORY_FACES)
		return;
	// Vertices live in this record's store or in the GJK record's; each
	// gets the next index when a face first names it.
	U1 index[EPA_MAX_VERTICES + 4];
	for (U1& i : index)
		i = 0xFF;
	const sSV* store = reinterpret_cast<const sSV*>(m_svStorage);
	U nv = 0;
	for (U j = 0; j < m_nhull; ++j)
	{
		const sFace* f = m_hull[j];
		for (U k = 0; k < 3; ++k)
		{
			const sSV* v = f->c[k];
			const size_t slot = v >= store && v < store + EPA_MAX_VERTICES ? size_t(v - store)
																		   : EPA_MAX_VERTICES + size_t(v - gjk.m_store);
			KX_ASSERT(slot < EPA_MAX_VERTICES + 4);
			if (index[slot] == 0xFF)
			{
				if (nv == HULL_MEMORY_VERTICES)
					return;
				memory.d[nv][0] = v->d.x();
				memory.d[nv][1] = v->d.y();
				memory.d[nv][2] = v->d.z();
				index[slot] = static_cast<U1>(nv++);
			}
			memory.v[j][k] = index[slot];
			memory.f[j][k] = f->f[k]->slot;
		}
		memory.e[j] = static_cast<U1>(f->e[0] | (f->e[1] << 2) | (f->e[2] << 4));
	}
	memory.nv = static_cast<U1>(nv);
	memory.nf = static_cast<U1>(m_nhull);
}

bool EPA::validHull() const
{
	if (m_nhull + m_nstock != m_nextface)
		return false;
	for (U i = 0; i < m_nhull; ++i)
	{
		const sFace* f = m_hull[i];
		if (f->slot != i || m_hullDistance2[i] != squaredDistance(*f))
			return false;
		for (U j = 0; j < 3; ++j)
		{
			// The neighbour across edge j is in the hull and names this face
			// across its edge e[j].
			const sFace* g = f->f[j];
			if (!g || g->slot >= m_nhull || m_hull[g->slot] != g || f->e[j] > 2 || g->f[f->e[j]] != f ||
				g->e[f->e[j]] != j)
				return false;
		}
	}
	return true;
}

void EPA::resultFromFace(const sFace& outer)
{
	// Barycentric weights of the origin's projection on the closest face.
	unitPlane(outer, m_normal, m_depth);
	const kxVector3 projection = m_normal * m_depth;
	m_result.rank = 3;
	m_result.c[0] = outer.c[0];
	m_result.c[1] = outer.c[1];
	m_result.c[2] = outer.c[2];
	m_result.p[0] = (outer.c[1]->w - projection).cross(outer.c[2]->w - projection).length();
	m_result.p[1] = (outer.c[2]->w - projection).cross(outer.c[0]->w - projection).length();
	m_result.p[2] = (outer.c[0]->w - projection).cross(outer.c[1]->w - projection).length();
	const kxScalar sum = m_result.p[0] + m_result.p[1] + m_result.p[2];
	m_result.p[0] /= sum;
	m_result.p[1] /= sum;
	m_result.p[2] /= sum;
}

void EPA::resultFromUpperBound()
{
	KX_ASSERT(m_upperVertex);
	// Moving the shapes apart by the support distance along that direction
	// separates them: a depth that is never too small.
	m_normal = m_upperVertex->d;
	m_depth = m_upperDepth;
	m_result.rank = 1;
	m_result.c[0] = m_upperVertex;
	m_result.p[0] = kxScalar(1);
}

EPA::eStatus EPA::fallBack(const GJK::sSimplex& simplex, const kxVector3& guess)
{
	// No usable polytope: report no depth along the guess.
	m_status = FallBack;
	m_normal = -guess;
	const kxScalar nl = m_normal.length();
	if (nl > kxScalar(0))
		m_normal = m_normal / nl;
	else
		m_normal = kxVector3(kxScalar(1), kxScalar(0), kxScalar(0));
	m_depth = kxScalar(0);
	m_result.rank = 1;
	m_result.c[0] = simplex.c[0];
	m_result.p[0] = kxScalar(1);
	return m_status;
}

// The points on A and on B of the closest point of a simplex (its weighted vertices).
static void closestPointsOf(const GJK::sSimplex& simplex, kxVector3& onA, kxVector3& onB)
{
	onA.setZero();
	onB.setZero();
	for (U i = 0; i < simplex.rank; ++i)
	{
		const kxScalar p = simplex.p[i];
		const GJK::sSV& v = *simplex.c[i];
		onA += v.a * p;
		onB += (v.a - v.w) * p;
	}
}

// False, with the status GJK failed, for a pose with a non-finite entry.
static bool Initialize(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
					   const kxTransform& wtrs1, kxGjkEpaSolver2::sResults& results, MinkowskiDiff& shape,
					   bool withmargins)
{
	results.witnesses[0].setZero();
	results.witnesses[1].setZero();
	results.status = kxGjkEpaSolver2::sResults::GJK_Failed;
	if (!kxIsFinitePose(wtrs0) || !kxIsFinitePose(wtrs1))
		return false;
	results.status = kxGjkEpaSolver2::sResults::Separated;
	shape.m_shapes[0] = shape0;
	shape.m_shapes[1] = shape1;
	shape.m_toshape0 = wtrs0.inverseTimes(wtrs1);
	shape.EnableMargin(withmargins);
	shape.m_scale = kxConvexPairScale(shape0, shape1);
	return true;
}
}  // namespace gjkepa2_impl

using namespace gjkepa2_impl;

// Size of one GJK plus one EPA record with 4-byte pointers; kept as a fixed
// figure because callers only use it to size scratch memory generously.
static const int kxGjkEpaStackSize = 9676;

int kxGjkEpaSolver2::StackSizeRequirement() { return kxGjkEpaStackSize; }

bool kxGjkEpaSolver2::Distance(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
							   const kxTransform& wtrs1, const kxVector3& guess, sResults& results)
{
	MinkowskiDiff shape;
	if (!Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, false))
		return false;
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, guess);
	if (gjk_status == GJK::Valid)
	{
		kxVector3 w0, w1;
		closestPointsOf(*gjk.m_simplex, w0, w1);
		results.witnesses[0] = wtrs0 * w0;
		results.witnesses[1] = wtrs0 * w1;
		results.normal = w0 - w1;
		results.distance = results.normal.length();
		results.normal /= results.distance > GJK_MIN_DISTANCE * shape.m_scale ? results.distance : kxScalar(1);
		return true;
	}
	results.status = gjk_status == GJK::Inside ? sResults::Penetrating : sResults::GJK_Failed;
	return false;
}

// Witnesses (world), normal (A's frame) and distance of EPA's answer. An
// EPA run on the cores' difference gives the shapes' answer with the margins
// added along its normal (marginA of A, margins of both): a difference grown
// by a ball of radius margins has every support distance, and so its depth,
// larger by that radius, along the same normal.
static void penetrationResults(const EPA& epa, const kxTransform& wtrs0, kxGjkEpaSolver2::sResults& results,
							   kxScalar marginA = kxScalar(0), kxScalar margins = kxScalar(0))
{
	kxVector3 w0(kxScalar(0), kxScalar(0), kxScalar(0));
	for (U i = 0; i < epa.m_result.rank; ++i)
		w0 += epa.m_result.c[i]->a * epa.m_result.p[i];
	w0 += epa.m_normal * marginA;
	const kxScalar depth = epa.m_depth + margins;
	results.status = kxGjkEpaSolver2::sResults::Penetrating;
	results.witnesses[0] = wtrs0 * w0;
	results.witnesses[1] = wtrs0 * (w0 - epa.m_normal * depth);
	results.normal = -epa.m_normal;
	results.distance = -depth;
}

bool kxGjkEpaSolver2::Penetration(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
								  const kxTransform& wtrs1, const kxVector3& guess, sResults& results, bool usemargins)
{
	MinkowskiDiff shape;
	if (!Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, usemargins))
		return false;
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, -guess);
	switch (gjk_status)
	{
		case GJK::Inside:
		{
			EPA epa;
			if (epa.Evaluate(gjk, -guess) != EPA::Failed)
			{
				penetrationResults(epa, wtrs0, results);
				return true;
			}
			results.status = sResults::EPA_Failed;
			break;
		}
		case GJK::Failed:
			results.status = sResults::GJK_Failed;
			break;
		default:
			break;
	}
	return false;
}

bool kxGjkEpaSolver2::PenetrationFromSimplex(const kxConvexShape* shape0, const kxTransform& wtrs0,
											 const kxConvexShape* shape1, const kxTransform& wtrs1,
											 const kxVector3* pointsOnA, const kxVector3* pointsOnB,
											 const kxVector3* directions, int count, const kxVector3& guess,
											 sResults& results)
{
	MinkowskiDiff shape;
	if (!Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, true))
		return false;
	// In A's frame, grown by the margins along the unit directions: a core
	// grown by a margin has its support along d pushed out by the margin
	// along d.
	kxVector3 d[4], a[4], b[4];
	for (int i = 0; i < count; ++i)
	{
		const kxVector3 local = directions[i] * wtrs0.getBasis();
		const kxScalar l = local.length();
		if (!(l > kxScalar(0)))
			return false;
		d[i] = local / l;
		a[i] = wtrs0.invXform(pointsOnA[i]) + d[i] * shape.m_margins[0];
		b[i] = wtrs0.invXform(pointsOnB[i]) - d[i] * shape.m_margins[1];
	}
	GJK gjk;
	if (!gjk.beginInside(shape, d, a, b, U(count)))
		return false;
	EPA epa;
	const EPA::eStatus status = epa.Evaluate(gjk, -guess);
	if (status == EPA::FallBack || status == EPA::Failed)
		return false;
	penetrationResults(epa, wtrs0, results);
	return true;
}

namespace
{
// Where ClosestPoints ends a GJK run, as the GJK pair detector does: its
// relative accuracy, and its equal-vertex threshold at its resolution (a
// squared distance for unit sizes).
const kxScalar kxPairAccuracy = kxGjkPairDetector::kRelError2;
const kxScalar kxPairDuplicated = VORONOI_DEFAULT_EQUAL_VERTEX_THRESHOLD * kxGjkPairDetector::kVertexResolution *
								  kxGjkPairDetector::kVertexResolution;

// The answer of EPA on the shapes' difference, or on the cores' one when
// cores is set (the margins then added).
kxGjkEpaSolver2::eClosestPoints penetrated(const EPA& epa, const MinkowskiDiff& shape, bool cores,
										   const kxTransform& wtrs0, kxGjkEpaSolver2::sPairMemory& memory,
										   kxGjkEpaSolver2::sResults& results)
{
	if (cores)
		penetrationResults(epa, wtrs0, results, shape.m_shapeMargins[0],
						   shape.m_shapeMargins[0] + shape.m_shapeMargins[1]);
	else
		penetrationResults(epa, wtrs0, results);
	memory.axis = results.normal;
	return kxGjkEpaSolver2::Reported;
}

// The answer of a GJK run on the cores that ended apart: the closest points
// moved out to the surfaces by the margins.
kxGjkEpaSolver2::eClosestPoints separated(const GJK& gjk, const MinkowskiDiff& shape, const kxTransform& wtrs0,
										  kxScalar maximumDistanceSquared, kxGjkEpaSolver2::sResults& results)
{
	kxVector3 onA, onB;
	closestPointsOf(*gjk.m_simplex, onA, onB);
	const kxVector3 normal = gjk.m_ray / gjk.m_distance;
	results.status = kxGjkEpaSolver2::sResults::Separated;
	results.witnesses[0] = wtrs0 * (onA - normal * shape.m_margins[0]);
	results.witnesses[1] = wtrs0 * (onB + normal * shape.m_margins[1]);
	results.normal = normal;
	results.distance = gjk.m_distance - shape.m_margins[0] - shape.m_margins[1];
	return results.distance < kxScalar(0) || results.distance * results.distance < maximumDistanceSquared
			   ? kxGjkEpaSolver2::Reported
			   : kxGjkEpaSolver2::OutOfRange;
}
}  // namespace

kxGjkEpaSolver2::eClosestPoints kxGjkEpaSolver2::ClosestPoints(const kxConvexShape* shape0, const kxTransform& wtrs0,
															   const kxConvexShape* shape1, const kxTransform& wtrs1,
															   kxScalar maximumDistanceSquared, sPairMemory& memory,
															   sResults& results)
{
	MinkowskiDiff shape;
	if (!Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, true))
		return OutOfRange;

	// The shapes overlapped at an earlier query: EPA from the hull it ended
	// with, of the difference it was made of.
	if (memory.hull.nv > 0)
	{
		GJK supports;
		supports.m_shape = &shape;
		const bool cores = memory.hull.cores != 0;
		shape.UseMargins(!cores);
		EPA epa;
		const EPA::eStatus status = epa.EvaluateRemembered(supports, memory.hull);
		shape.UseMargins(true);
		if (status == EPA::AccuracyReached)
			return penetrated(epa, shape, cores, wtrs0, memory, results);
		memory.hull.nv = 0;
	}

	// GJK on the cores, from the last axis or else along the line of centres.
	const kxScalar margin = shape.m_margins[0] + shape.m_margins[1];
	const kxVector3 guess = memory.axis.length2() > kxScalar(0) ? memory.axis : -shape.m_toshape0.getOrigin();
	shape.UseMargins(false);
	GJK gjk;
	gjk.setTolerances(kxPairAccuracy, kxPairDuplicated);
	GJK::sProgress progress;
	// From the simplex the last query ended with when it found the shapes
	// apart, or else from the axis: the first support plane then bounds
	// the cores' distance from below, and beyond the range nothing would
	// be reported.
	if (memory.seedCount == 0 || !gjk.beginFrom(shape, memory.seeds, memory.seedCount, progress))
	{
		gjk.begin(shape, guess, progress);
		const kxScalar range = kxSqrt(maximumDistanceSquared) + margin;
		if (-gjk.m_simplices[0].c[0]->d.dot(gjk.m_ray) > range)
		{
			memory.axis = gjk.m_ray;
			memory.seedCount = 0;
			return OutOfRange;
		}
	}
	for (U iterations = 0; gjk.iterate(progress) && gjk.m_status == GJK::Valid;)
	{
		if (++iterations == GJK_MAX_ITERATIONS)
			gjk.m_status = GJK::Failed;
	}
	gjk.finish();
	memory.axis = gjk.m_ray;
	memory.seedCount = 0;
	if (gjk.m_status == GJK::Valid)
		for (U i = 0; i < gjk.m_simplex->rank && i < 3; ++i)
			memory.seeds[memory.seedCount++] = gjk.m_simplex->c[i]->d;
	shape.UseMargins(true);
	if (gjk.m_status == GJK::Failed)
		return Unanswered;

	const bool apart = gjk.m_status == GJK::Valid;
	if (apart && gjk.m_distance >= kxGjkPairDetector::kDegenerateTouchDistance * shape.m_scale)
		return separated(gjk, shape, wtrs0, maximumDistanceSquared, results);

	// Overlapping cores: EPA on the cores' difference from GJK's simplex,
	// the margins added to its answer. The difference of the shapes rounds
	// every edge of the cores' one by the margins, which EPA would have to
	// approximate by many small faces wherever the deepest direction meets
	// such an edge.
	if (!apart)
	{
		shape.UseMargins(false);
		EPA epa;
		const EPA::eStatus status = epa.Evaluate(gjk, -guess);
		shape.UseMargins(true);
		if (status != EPA::Failed && status != EPA::FallBack)
		{
			if (status == EPA::AccuracyReached)
			{
				epa.remember(gjk, memory.hull);
				memory.hull.cores = 1;
			}
			return penetrated(epa, shape, true, wtrs0, memory, results);
		}
	}

	// EPA on the shapes: when the cores overlap (and EPA on them found no
	// answer), from their simplex grown by the margins along its directions,
	// which are support points of the shapes' difference; else from scratch.
	GJK grown;
	bool inside = false;
	if (!apart)
	{
		const GJK::sSimplex& simplex = *gjk.m_simplex;
		kxVector3 d[4], a[4], b[4];
		for (U i = 0; i < simplex.rank; ++i)
		{
			const GJK::sSV& v = *simplex.c[i];
			d[i] = v.d;
			a[i] = v.a + v.d * shape.m_margins[0];
			b[i] = v.a - v.w - v.d * shape.m_margins[1];
		}
		inside = grown.beginInside(shape, d, a, b, simplex.rank);
	}
	if (!inside)
		inside = grown.Evaluate(shape, -guess) == GJK::Inside;
	EPA epa;
	const EPA::eStatus status = inside ? epa.Evaluate(grown, -guess) : EPA::Failed;
	// As the detector does: any answer but the fallback's, and for cores
	// apart, the deeper of EPA's and GJK's.
	if (status != EPA::Failed && status != EPA::FallBack && (!apart || -epa.m_depth < gjk.m_distance - margin))
	{
		if (status == EPA::AccuracyReached)
		{
			epa.remember(grown, memory.hull);
			memory.hull.cores = 0;
		}
		return penetrated(epa, shape, false, wtrs0, memory, results);
	}
	if (apart && grown.m_status != GJK::Failed)
		return separated(gjk, shape, wtrs0, maximumDistanceSquared, results);
	return Unanswered;
}
