import { PreviewGate } from "./preview-gate";

/**
 * Answers kept for the page's lifetime: each key is asked for at most once at a
 * time through a gate, and an answer that arrives is kept. Failures are not kept.
 */
export class OncePerKey<T> {
  private readonly answers = new Map<string, T>();
  private readonly inFlight = new Map<string, Promise<T>>();
  private readonly gate: PreviewGate;

  constructor(limit: number) {
    this.gate = new PreviewGate(limit);
  }

  known(key: string): T | undefined {
    return this.answers.get(key);
  }

  keep(key: string, answer: T) {
    this.answers.set(key, answer);
  }

  /** Aborting only helps while the request waits for the gate. */
  load(key: string, ask: () => Promise<T>, signal: AbortSignal): Promise<T> {
    const known = this.answers.get(key) ?? this.inFlight.get(key);
    if (known !== undefined) return Promise.resolve(known);

    return this.gate.run(() => {
      // Another row may have asked while this one waited.
      const meanwhile = this.answers.get(key) ?? this.inFlight.get(key);
      if (meanwhile !== undefined) return Promise.resolve(meanwhile);
      const request = ask()
        .then((answer) => {
          this.answers.set(key, answer);
          return answer;
        })
        .finally(() => this.inFlight.delete(key));
      this.inFlight.set(key, request);
      return request;
    }, signal);
  }
}
