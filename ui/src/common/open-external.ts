import { call, toAppError } from "../bridge";

export type ExternalTarget = "signup" | "forgot_password" | "account" | "agreement" | "privacy" | "download";

/** Opens a page of the web site in the browser; a failure goes to onError (null first clears it). */
export async function openExternal(target: ExternalTarget, onError: (message: string | null) => void): Promise<void> {
  onError(null);
  try {
    await call("open_external", { target });
  } catch (thrown) {
    onError(toAppError(thrown).message);
  }
}
