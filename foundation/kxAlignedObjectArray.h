#ifndef KX_ALIGNED_OBJECT_ARRAY_H
#define KX_ALIGNED_OBJECT_ARRAY_H

// Growable array whose element storage is one 16-byte aligned block from the
// engine allocator. push_back doubles the capacity (starting from 1); reserve
// and resize allocate exactly what they are asked for and never shrink.
// Removing an element by value swaps the last element into its place, so the
// order of the remaining elements is not kept. Indices are not checked in
// optimised builds; KX_ASSERT states the ranges the callers must keep to.

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"

template <typename T>
class kxAlignedObjectArray
{
	static const unsigned kStorageAlignment = 16;

	kxAlignedAllocator<T, kStorageAlignment> m_allocator;
	int m_size;
	int m_capacity;
	T* m_data;
	// False only while the array sits on a caller's buffer (initializeFromBuffer):
	// such storage is never freed by the array.
	bool m_ownsMemory;

	void init()
	{
		m_ownsMemory = true;
		m_data = nullptr;
		m_size = 0;
		m_capacity = 0;
	}

	void destroy(int first, int last)
	{
		for (int i = first; i < last; i++)
			m_data[i].~T();
	}

	void deallocate()
	{
		if (m_data && m_ownsMemory)
			m_allocator.deallocate(m_data);
		m_data = nullptr;
	}

	// A new block of exactly newCapacity slots holding copies of the live elements.
	// The old block stays valid until adoptBlock, so a value being appended may
	// still refer into it.
	T* copyToNewBlock(int newCapacity)
	{
		T* s = newCapacity ? m_allocator.allocate(newCapacity) : nullptr;
		KX_ASSERT(s || newCapacity == 0);  // an exhausted heap is not recovered from
		for (int i = 0; i < m_size; i++)
			new (&s[i]) T(m_data[i]);
		return s;
	}

	void adoptBlock(T* s, int newCapacity)
	{
		destroy(0, m_size);
		deallocate();
		m_ownsMemory = true;
		m_data = s;
		m_capacity = newCapacity;
	}

	int allocSize(int size) const { return size ? size * 2 : 1; }

public:
	kxAlignedObjectArray() { init(); }
	kxAlignedObjectArray(const kxAlignedObjectArray& other)
	{
		init();
		copyFromArray(other);
	}
	kxAlignedObjectArray& operator=(const kxAlignedObjectArray& other)
	{
		if (this != &other)
			copyFromArray(other);
		return *this;
	}
	~kxAlignedObjectArray() { clear(); }

	int size() const { return m_size; }
	int capacity() const { return m_capacity; }

	const T& at(int n) const
	{
		KX_ASSERT(n >= 0 && n < m_size);
		return m_data[n];
	}
	T& at(int n)
	{
		KX_ASSERT(n >= 0 && n < m_size);
		return m_data[n];
	}
	const T& operator[](int n) const
	{
		KX_ASSERT(n >= 0 && n < m_size);
		return m_data[n];
	}
	T& operator[](int n)
	{
		KX_ASSERT(n >= 0 && n < m_size);
		return m_data[n];
	}

	// Destroys all elements, frees owned storage; the array is then empty
	// with capacity 0 and owns whatever it allocates next.
	void clear()
	{
		destroy(0, m_size);
		deallocate();
		init();
	}

	void pop_back()
	{
		KX_ASSERT(m_size > 0);
		m_size--;
		m_data[m_size].~T();
	}

	void push_back(const T& value)
	{
		if (m_size == m_capacity)
		{
			const int newCapacity = allocSize(m_size);
			T* s = copyToNewBlock(newCapacity);
			new (&s[m_size]) T(value);
			adoptBlock(s, newCapacity);
		}
		else
			new (&m_data[m_size]) T(value);
		m_size++;
	}

	// Appends one copy of fillData and returns it.
	T& expand(const T& fillData = T())
	{
		push_back(fillData);
		return m_data[m_size - 1];
	}

	// Appends one slot without constructing it (for trivially constructible T).
	T& expandNonInitializing()
	{
		if (m_size == m_capacity)
			reserve(allocSize(m_size));
		m_size++;
		return m_data[m_size - 1];
	}

	void reserve(int count)
	{
		if (m_capacity < count)
			adoptBlock(copyToNewBlock(count), count);
	}

	// Shrinking destroys the tail; growing allocates exactly newSize slots
	// when needed and fills the new tail with copies of fillData.
	void resize(int newSize, const T& fillData = T())
	{
		KX_ASSERT(newSize >= 0);
		if (newSize < m_size)
		{
			destroy(newSize, m_size);
			m_size = newSize;
			return;
		}
		T* s = newSize > m_capacity ? copyToNewBlock(newSize) : m_data;
		for (int i = m_size; i < newSize; i++)
			new (&s[i]) T(fillData);
		if (s != m_data)
			adoptBlock(s, newSize);
		m_size = newSize;
	}

	T& back()
	{
		KX_ASSERT(m_size > 0);
		return m_data[m_size - 1];
	}
	const T& back() const
	{
		KX_ASSERT(m_size > 0);
		return m_data[m_size - 1];
	}

	void swap(int index0, int index1)
	{
		KX_ASSERT(index0 >= 0 && index0 < m_size && index1 >= 0 && index1 < m_size);
		T temp = m_data[index0];
		m_data[index0] = m_data[index1];
		m_data[index1] = temp;
	}

	// Index of the first element equal to key, or size() if there is none.
	int findLinearSearch(const T& key) const
	{
		for (int i = 0; i < m_size; i++)
			if (m_data[i] == key)
				return i;
		return m_size;
	}

	// For an array sorted by operator<: index of an element equal to key, or size().
	int findBinarySearch(const T& key) const
	{
		int first = 0;
		int last = m_size - 1;
		while (first <= last)
		{
			const int mid = first + (last - first) / 2;
			if (m_data[mid] < key)
				first = mid + 1;
			else if (key < m_data[mid])
				last = mid - 1;
			else
				return mid;
		}
		return m_size;
	}

	// Removes the first element equal to key by swapping the last one into its place.
	void remove(const T& key)
	{
		const int findIndex = findLinearSearch(key);
		if (findIndex < m_size)
		{
			swap(findIndex, m_size - 1);
			pop_back();
		}
	}

	// Removes element index by swapping the last one into its place.
	void removeAtIndex(int index)
	{
		swap(index, m_size - 1);
		pop_back();
	}

	// Hoare partition around the middle element (a copy), recursing into both sides.
	// A strict weak order keeps both scans inside [lo, hi]: some element at or
	// beyond each scan is not on the scanned side of the pivot.
	template <typename L>
	void quickSortInternal(const L& compareFunc, int lo, int hi)
	{
		int i = lo, j = hi;
		const T x = m_data[(lo + hi) / 2];
		do
		{
			while (compareFunc(m_data[i], x))
			{
				i++;
				KX_ASSERT(i <= hi);
			}
			while (compareFunc(x, m_data[j]))
			{
				j--;
				KX_ASSERT(j >= lo);
			}
			if (i <= j)
			{
				swap(i, j);
				i++;
				j--;
			}
		} while (i <= j);
		if (lo < j)
			quickSortInternal(compareFunc, lo, j);
		if (i < hi)
			quickSortInternal(compareFunc, i, hi);
	}

	// Sorts in place by a strict weak order; not stable.
	template <typename L>
	void quickSort(const L& compareFunc)
	{
		if (m_size > 1)
			quickSortInternal(compareFunc, 0, m_size - 1);
	}

	// Places the array on a caller's buffer of 'capacity' slots holding 'size'
	// live elements; the buffer is never freed by the array.
	void initializeFromBuffer(void* buffer, int size, int capacity)
	{
		KX_ASSERT(size >= 0 && size <= capacity && (buffer || capacity == 0));
		clear();
		m_ownsMemory = false;
		m_data = static_cast<T*>(buffer);
		m_size = size;
		m_capacity = capacity;
	}

	void copyFromArray(const kxAlignedObjectArray& otherArray)
	{
		const int otherSize = otherArray.size();
		resize(0);
		reserve(otherSize);
		for (int i = 0; i < otherSize; i++)
			new (&m_data[i]) T(otherArray[i]);
		m_size = otherSize;
	}
};

#endif
