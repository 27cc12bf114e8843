import { describe, expect, it } from 'vitest';
import { create_storage_adapter } from './storageAdapter';

function local_storage(behaviour: { failSet?: boolean; failGet?: boolean } = {}) {
  const map = new Map<string, string>();
  return {
    map,
    storage: {
      getItem: (k: string) => {
        if (behaviour.failGet) throw new Error('denied');
        return map.get(k) ?? null;
      },
      setItem: (k: string, v: string) => {
        if (behaviour.failSet) throw new Error('quota');
        map.set(k, v);
      },
      removeItem: (k: string) => void map.delete(k),
    } as unknown as Storage,
  };
}

describe('storage adapter', () => {
  it('uses local storage when the probe works and leaves no probe key behind', async () => {
    const { map, storage } = local_storage();
    const adapter = create_storage_adapter(storage);
    await adapter.setItem('persist:auth', 'x');
    expect(map.get('persist:auth')).toBe('x');
    expect(map.has('__vost_storage_probe__')).toBe(false);
    expect(await adapter.getItem('persist:auth')).toBe('x');
    await adapter.removeItem('persist:auth');
    expect(map.size).toBe(0);
  });

  it('swallows a failing call once local storage was chosen', async () => {
    const { storage } = local_storage({ failGet: true });
    const adapter = create_storage_adapter(storage);
    expect(await adapter.getItem('k')).toBeNull();
  });

  it.each([
    ['absent', undefined],
    ['unwritable', local_storage({ failSet: true }).storage],
  ])('keeps everything in memory when local storage is %s', async (_, storage) => {
    const adapter = create_storage_adapter(storage);
    await adapter.setItem('k', 'v');
    expect(await adapter.getItem('k')).toBe('v');
    await adapter.removeItem('k');
    expect(await adapter.getItem('k')).toBeNull();
  });
});
