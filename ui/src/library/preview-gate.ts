/**
 * Lets at most `limit` tasks run at once; the others wait in arrival order.
 * A waiter whose signal aborts leaves the queue without ever running.
 */
export class PreviewGate {
  private running = 0;
  private readonly waiting: Array<() => void> = [];

  constructor(private readonly limit: number) {}

  async run<T>(task: () => Promise<T>, signal?: AbortSignal): Promise<T> {
    await this.enter(signal);
    try {
      return await task();
    } finally {
      this.leave();
    }
  }

  private enter(signal?: AbortSignal): Promise<void> {
    if (signal?.aborted) return Promise.reject(abortError());
    if (this.running < this.limit) {
      this.running++;
      return Promise.resolve();
    }
    return new Promise((resolve, reject) => {
      const admit = () => {
        signal?.removeEventListener("abort", abandon);
        this.running++;
        resolve();
      };
      const abandon = () => {
        const at = this.waiting.indexOf(admit);
        if (at >= 0) this.waiting.splice(at, 1);
        reject(abortError());
      };
      this.waiting.push(admit);
      signal?.addEventListener("abort", abandon, { once: true });
    });
  }

  private leave() {
    this.running--;
    this.waiting.shift()?.();
  }
}

function abortError(): DOMException {
  return new DOMException("left the preview queue", "AbortError");
}

export function isAbort(thrown: unknown): boolean {
  return thrown instanceof DOMException && thrown.name === "AbortError";
}
