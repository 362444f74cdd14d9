// The one way the page reaches the back end: named commands through the
// shell's message handler, and the "gx:state" event carrying each snapshot.
import type { StateSnapshot } from "./snapshot";

export interface AppError {
  code: string;
  message: string;
}

export const UNKNOWN_ERROR: AppError = {
  code: "unknown",
  message: "เกิดข้อผิดพลาดที่ไม่คาดคิด กรุณาลองใหม่อีกครั้ง",
};

type Envelope = { ok: unknown } | { error: AppError } | { refused: string };

interface MessageHandler {
  postMessage(message: { command: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { gx?: MessageHandler } };
    gxSettings?: { webUrl?: string };
  }
}

/** A failed command; carries the back end's code and Thai message. */
export class CommandError extends Error implements AppError {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

function handler(): MessageHandler | undefined {
  return window.webkit?.messageHandlers?.gx;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function unwrap(envelope: unknown): unknown {
  if (isRecord(envelope)) {
    if ("ok" in envelope) return envelope.ok;
    const error = envelope.error;
    if (isRecord(error) && typeof error.code === "string" && typeof error.message === "string") {
      throw new CommandError(error.code, error.message);
    }
  }
  // A shell refusal or a malformed answer: the page has no better words for it.
  throw new CommandError(UNKNOWN_ERROR.code, UNKNOWN_ERROR.message);
}

/** The envelope, from its JSON text when the shell answers with text. */
function envelopeOf(answer: unknown): unknown {
  if (typeof answer !== "string") return answer;
  try {
    return JSON.parse(answer);
  } catch {
    return undefined;
  }
}

/** Runs a command and resolves with its result, or rejects with a CommandError. */
export async function call<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const gx = handler();
  if (!gx) throw new CommandError(UNKNOWN_ERROR.code, UNKNOWN_ERROR.message);
  return unwrap(envelopeOf(await gx.postMessage({ command, args })) as Envelope) as T;
}

/** Any thrown value as the page's error record. */
export function toAppError(thrown: unknown): AppError {
  if (isRecord(thrown) && typeof thrown.code === "string" && typeof thrown.message === "string") {
    return { code: thrown.code, message: thrown.message };
  }
  return UNKNOWN_ERROR;
}

/** Calls listener with every pushed snapshot; returns the function that stops listening. */
export function onState(listener: (snapshot: StateSnapshot) => void): () => void {
  const receive = (event: Event) => listener((event as CustomEvent<StateSnapshot>).detail);
  window.addEventListener("gx:state", receive);
  return () => window.removeEventListener("gx:state", receive);
}
