import { KeptPhrases } from "./kept-phrases";

interface FormErrorProps {
  message: string | null;
}

/**
 * The danger-coloured error line under a form. Screen readers hear it through a
 * live region that is always present, so a new message is announced.
 */
export function FormError({ message }: FormErrorProps) {
  return (
    <>
      {message && (
        <p class="form-error" aria-hidden="true">
          <KeptPhrases text={message} />
        </p>
      )}
      <div class="visually-hidden" aria-live="polite">
        {message ?? ""}
      </div>
    </>
  );
}
