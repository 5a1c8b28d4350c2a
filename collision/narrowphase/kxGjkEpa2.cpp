#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/shapes/kxConvexShape.h"

namespace gjkepa2_impl
{
// Scalar triple product a . (b x c): six times the signed volume of the tetrahedron (0, a, b, c).
static inline kxScalar det(const kxVector3& a, const kxVector3& b, const kxVector3& c) { return a.dot(b.cross(c)); }

// Successor and second successor of an index modulo 3.
static const U kNext3[] = {1, 2, 0};
static const U kNextNext3[] = {2, 0, 1};

// Grows gjk's simplex by the support point along dir, then along -dir; true
// as soon as the grown simplex encloses the origin, otherwise the simplex is
// left as it was.
static bool encloseAlongEitherSign(GJK& gjk, const kxVector3& dir)
{
	gjk.appendvertice(*gjk.m_simplex, dir);
	if (gjk.EncloseOrigin()) return true;
	gjk.removevertice(*gjk.m_simplex);
	gjk.appendvertice(*gjk.m_simplex, -dir);
	if (gjk.EncloseOrigin()) return true;
	gjk.removevertice(*gjk.m_simplex);
	return false;
}

MinkowskiDiff::MinkowskiDiff() : m_enableMargin(false)
{
	m_shapes[0] = nullptr;
	m_shapes[1] = nullptr;
}

kxVector3 MinkowskiDiff::Support0(const kxVector3& d) const
{
	return m_enableMargin ? m_shapes[0]->localGetSupportVertexNonVirtual(d)
						  : m_shapes[0]->localGetSupportVertexWithoutMarginNonVirtual(d);
}

kxVector3 MinkowskiDiff::Support1(const kxVector3& d) const
{
	const kxVector3 dirInB = m_toshape1 * d;
	return m_toshape0(m_enableMargin ? m_shapes[1]->localGetSupportVertexNonVirtual(dirInB)
									 : m_shapes[1]->localGetSupportVertexWithoutMarginNonVirtual(dirInB));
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
	for (U i = 0; i < 2; i++) m_simplices[i].rank = 0;
}

void GJK::getsupport(const kxVector3& d, sSV& sv) const
{
	sv.d = d / d.length();
	sv.w = m_shape.Support(sv.d);
}

void GJK::removevertice(sSimplex& simplex) { m_free[m_nfree++] = simplex.c[--simplex.rank]; }

void GJK::appendvertice(sSimplex& simplex, const kxVector3& v)
{
	simplex.p[simplex.rank] = kxScalar(0);
	simplex.c[simplex.rank] = m_free[--m_nfree];
	getsupport(v, *simplex.c[simplex.rank++]);
}

GJK::eStatus GJK::Evaluate(const MinkowskiDiff& shapearg, const kxVector3& guess)
{
	U iterations = 0;
	kxScalar alpha = kxScalar(0);
	kxVector3 lastw[4];
	U clastw = 0;

	m_free[0] = &m_store[0];
	m_free[1] = &m_store[1];
	m_free[2] = &m_store[2];
	m_free[3] = &m_store[3];
	m_nfree = 4;
	m_current = 0;
	m_status = Valid;
	m_shape = shapearg;
	m_distance = kxScalar(0);

	// First vertex: against the guess, or along +x when there is none.
	m_simplices[0].rank = 0;
	m_ray = guess;
	const kxScalar sqrl = m_ray.length2();
	appendvertice(m_simplices[0], sqrl > kxScalar(0) ? -m_ray : kxVector3(kxScalar(1), kxScalar(0), kxScalar(0)));
	m_simplices[0].p[0] = kxScalar(1);
	m_ray = m_simplices[0].c[0]->w;
	lastw[0] = lastw[1] = lastw[2] = lastw[3] = m_ray;

	do
	{
		const U next = 1 - m_current;
		sSimplex& cs = m_simplices[m_current];
		sSimplex& ns = m_simplices[next];

		const kxScalar rl = m_ray.length();
		if (rl < GJK_MIN_DISTANCE)
		{
			m_status = Inside;
			break;
		}

		appendvertice(cs, -m_ray);
		const kxVector3& w = cs.c[cs.rank - 1]->w;

		// A support point seen in the last four steps means no progress.
		bool found = false;
		for (U i = 0; i < 4; ++i)
		{
			if ((w - lastw[i]).length2() < GJK_DUPLICATED_EPS)
			{
				found = true;
				break;
			}
		}
		if (found)
		{
			removevertice(m_simplices[m_current]);
			break;
		}
		clastw = (clastw + 1) & 3;
		lastw[clastw] = w;

		// Lower bound alpha of the distance against the upper bound rl.
		const kxScalar omega = m_ray.dot(w) / rl;
		alpha = kxMax(omega, alpha);
		if (((rl - alpha) - (GJK_ACCURACY * rl)) <= kxScalar(0))
		{
			removevertice(m_simplices[m_current]);
			break;
		}

		kxScalar weights[4];
		U mask = 0;
		kxScalar sqdist = kxScalar(-1);
		switch (cs.rank)
		{
			case 2:
				sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, weights, mask);
				break;
			case 3:
				sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, weights, mask);
				break;
			case 4:
				sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, cs.c[3]->w, weights, mask);
				break;
		}
		if (sqdist >= kxScalar(0))
		{
			// Keep the vertices that span the closest point, in the other simplex.
			ns.rank = 0;
			m_ray.setZero();
			m_current = next;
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
			if (mask == 15) m_status = Inside;
		}
		else
		{
			removevertice(m_simplices[m_current]);
			break;
		}
		m_status = ((++iterations) < GJK_MAX_ITERATIONS) ? m_status : Failed;
	} while (m_status == Valid);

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
				if (encloseAlongEitherSign(*this, axis)) return true;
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
				if (p.length2() > kxScalar(0) && encloseAlongEitherSign(*this, p)) return true;
			}
			break;
		}
		case 3:
		{
			const kxVector3 n =
				(m_simplex->c[1]->w - m_simplex->c[0]->w).cross(m_simplex->c[2]->w - m_simplex->c[0]->w);
			if (n.length2() > kxScalar(0) && encloseAlongEitherSign(*this, n)) return true;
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
			// Inside all three edges: project onto the plane; weights from sub-areas.
			const kxScalar d = a.dot(n);
			const kxScalar s = kxSqrt(l);
			const kxVector3 p = n * (d / l);
			mindist = p.length2();
			m = 7;
			w[0] = dl[1].cross(b - p).length() / s;
			w[1] = dl[2].cross(c - p).length() / s;
			w[2] = kxScalar(1) - (w[0] + w[1]);
		}
		return mindist;
	}
	return kxScalar(-1);
}

kxScalar GJK::projectorigin(const kxVector3& a, const kxVector3& b, const kxVector3& c, const kxVector3& d,
							kxScalar* w, U& m)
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
	fa->e[ea] = static_cast<U1>(eb);
	fa->f[ea] = fb;
	fb->e[eb] = static_cast<U1>(ea);
	fb->f[eb] = fa;
}

void EPA::append(sList& list, sFace* face)
{
	face->l[0] = nullptr;
	face->l[1] = list.root;
	if (list.root) list.root->l[0] = face;
	list.root = face;
	++list.count;
}

void EPA::remove(sList& list, sFace* face)
{
	if (face->l[1]) face->l[1]->l[0] = face->l[0];
	if (face->l[0]) face->l[0]->l[1] = face->l[1];
	if (face == list.root) list.root = face->l[1];
	--list.count;
}

void EPA::Initialize()
{
	m_status = Failed;
	m_normal.setZero();
	m_depth = kxScalar(0);
	m_nextsv = 0;
	m_result.rank = 0;
	for (U i = 0; i < EPA_MAX_FACES; ++i) append(m_stock, &m_fc_store[EPA_MAX_FACES - i - 1]);
}

bool EPA::getedgedist(sFace* face, sSV* a, sSV* b, kxScalar& dist)
{
	const kxVector3 ba = b->w - a->w;
	const kxVector3 n_ab = ba.cross(face->n);  // outward normal of edge ab within the face plane
	const kxScalar a_dot_nab = a->w.dot(n_ab);
	if (a_dot_nab < kxScalar(0))
	{
		// The origin projects outside this edge: distance to the segment.
		const kxScalar a_dot_ba = a->w.dot(ba);
		const kxScalar b_dot_ba = b->w.dot(ba);
		if (a_dot_ba > kxScalar(0))
		{
			dist = a->w.length();
		}
		else if (b_dot_ba < kxScalar(0))
		{
			dist = b->w.length();
		}
		else
		{
			const kxScalar a_dot_b = a->w.dot(b->w);
			dist = kxSqrt(kxMax((a->w.length2() * b->w.length2() - a_dot_b * a_dot_b) / ba.length2(), kxScalar(0)));
		}
		return true;
	}
	return false;
}

EPA::sFace* EPA::newface(sSV* a, sSV* b, sSV* c, bool forced)
{
	if (!m_stock.root)
	{
		m_status = OutOfFaces;
		return nullptr;
	}
	sFace* face = m_stock.root;
	remove(m_stock, face);
	append(m_hull, face);
	face->pass = 0;
	face->c[0] = a;
	face->c[1] = b;
	face->c[2] = c;
	face->n = (b->w - a->w).cross(c->w - a->w);
	const kxScalar l = face->n.length();
	if (l > EPA_ACCURACY)
	{
		if (!(getedgedist(face, a, b, face->d) || getedgedist(face, b, c, face->d) ||
			  getedgedist(face, c, a, face->d)))
		{
			// The origin projects inside the face: plane distance.
			face->d = a->w.dot(face->n) / l;
		}
		face->n /= l;
		if (forced || face->d >= -EPA_PLANE_EPS)
			return face;
		m_status = NonConvex;
	}
	else
	{
		m_status = Degenerated;
	}
	remove(m_hull, face);
	append(m_stock, face);
	return nullptr;
}

EPA::sFace* EPA::findbest()
{
	sFace* minf = m_hull.root;
	kxScalar mind = minf->d * minf->d;
	for (sFace* f = minf->l[1]; f; f = f->l[1])
	{
		const kxScalar sqd = f->d * f->d;
		if (sqd < mind)
		{
			minf = f;
			mind = sqd;
		}
	}
	return minf;
}

bool EPA::expand(U pass, sSV* w, sFace* f, U e, sHorizon& horizon)
{
	if (f->pass == pass)
		return false;
	const U e1 = kNext3[e];
	if ((f->n.dot(w->w) - f->d) < -EPA_PLANE_EPS)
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
		remove(m_hull, f);
		append(m_stock, f);
		return true;
	}
	return false;
}

EPA::eStatus EPA::Evaluate(GJK& gjk, const kxVector3& guess)
{
	GJK::sSimplex& simplex = *gjk.m_simplex;
	if (simplex.rank > 1 && gjk.EncloseOrigin())
	{
		while (m_hull.root)
		{
			sFace* f = m_hull.root;
			remove(m_hull, f);
			append(m_stock, f);
		}
		m_status = Valid;
		m_nextsv = 0;

		// Orient the tetrahedron so that the faces below wind outwards.
		if (det(simplex.c[0]->w - simplex.c[3]->w, simplex.c[1]->w - simplex.c[3]->w,
				simplex.c[2]->w - simplex.c[3]->w) < kxScalar(0))
		{
			kxSwap(simplex.c[0], simplex.c[1]);
			kxSwap(simplex.p[0], simplex.p[1]);
		}

		sFace* tetra[] = {newface(simplex.c[0], simplex.c[1], simplex.c[2], true),
						  newface(simplex.c[1], simplex.c[0], simplex.c[3], true),
						  newface(simplex.c[2], simplex.c[1], simplex.c[3], true),
						  newface(simplex.c[0], simplex.c[2], simplex.c[3], true)};
		if (m_hull.count == 4)
		{
			sFace* best = findbest();
			sFace outer = *best;
			U pass = 0;
			bind(tetra[0], 0, tetra[1], 0);
			bind(tetra[0], 1, tetra[2], 0);
			bind(tetra[0], 2, tetra[3], 0);
			bind(tetra[1], 1, tetra[3], 2);
			bind(tetra[1], 2, tetra[2], 1);
			bind(tetra[2], 2, tetra[3], 1);
			m_status = Valid;
			for (U iterations = 0; iterations < EPA_MAX_ITERATIONS; ++iterations)
			{
				if (m_nextsv >= EPA_MAX_VERTICES)
				{
					m_status = OutOfVertices;
					break;
				}
				sHorizon horizon;
				sSV* w = &m_sv_store[m_nextsv++];
				bool valid = true;
				best->pass = static_cast<U1>(++pass);
				gjk.getsupport(best->n, *w);
				const kxScalar wdist = best->n.dot(w->w) - best->d;
				if (wdist <= EPA_ACCURACY)
				{
					m_status = AccuracyReached;
					break;
				}
				for (U j = 0; j < 3 && valid; ++j) valid &= expand(pass, w, best->f[j], best->e[j], horizon);
				if (!(valid && horizon.nf >= 3))
				{
					m_status = InvalidHull;
					break;
				}
				// Close the ring of new faces and move on to the closest face.
				bind(horizon.cf, 1, horizon.ff, 2);
				remove(m_hull, best);
				append(m_stock, best);
				best = findbest();
				outer = *best;
			}

			// Barycentric weights of the origin's projection on the closest face.
			const kxVector3 projection = outer.n * outer.d;
			m_normal = outer.n;
			m_depth = outer.d;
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
			return m_status;
		}
	}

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

static void Initialize(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
					   const kxTransform& wtrs1, kxGjkEpaSolver2::sResults& results, MinkowskiDiff& shape,
					   bool withmargins)
{
	results.witnesses[0].setZero();
	results.witnesses[1].setZero();
	results.status = kxGjkEpaSolver2::sResults::Separated;
	shape.m_shapes[0] = shape0;
	shape.m_shapes[1] = shape1;
	shape.m_toshape1 = wtrs1.getBasis().transposeTimes(wtrs0.getBasis());
	shape.m_toshape0 = wtrs0.inverseTimes(wtrs1);
	shape.EnableMargin(withmargins);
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
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, false);
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, guess);
	if (gjk_status == GJK::Valid)
	{
		kxVector3 w0(kxScalar(0), kxScalar(0), kxScalar(0));
		kxVector3 w1(kxScalar(0), kxScalar(0), kxScalar(0));
		for (U i = 0; i < gjk.m_simplex->rank; ++i)
		{
			const kxScalar p = gjk.m_simplex->p[i];
			w0 += shape.Support(gjk.m_simplex->c[i]->d, 0) * p;
			w1 += shape.Support(-gjk.m_simplex->c[i]->d, 1) * p;
		}
		results.witnesses[0] = wtrs0 * w0;
		results.witnesses[1] = wtrs0 * w1;
		results.normal = w0 - w1;
		results.distance = results.normal.length();
		results.normal /= results.distance > GJK_MIN_DISTANCE ? results.distance : kxScalar(1);
		return true;
	}
	results.status = gjk_status == GJK::Inside ? sResults::Penetrating : sResults::GJK_Failed;
	return false;
}

bool kxGjkEpaSolver2::Penetration(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
								  const kxTransform& wtrs1, const kxVector3& guess, sResults& results,
								  bool usemargins)
{
	MinkowskiDiff shape;
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape, usemargins);
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, -guess);
	switch (gjk_status)
	{
		case GJK::Inside:
		{
			EPA epa;
			const EPA::eStatus epa_status = epa.Evaluate(gjk, -guess);
			if (epa_status != EPA::Failed)
			{
				kxVector3 w0(kxScalar(0), kxScalar(0), kxScalar(0));
				for (U i = 0; i < epa.m_result.rank; ++i)
					w0 += shape.Support(epa.m_result.c[i]->d, 0) * epa.m_result.p[i];
				results.status = sResults::Penetrating;
				results.witnesses[0] = wtrs0 * w0;
				results.witnesses[1] = wtrs0 * (w0 - epa.m_normal * epa.m_depth);
				results.normal = -epa.m_normal;
				results.distance = -epa.m_depth;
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
